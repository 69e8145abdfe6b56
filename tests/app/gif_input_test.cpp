// SPDX-License-Identifier: GPL-3.0-or-later
// GIF input: every frame composed as a player shows it (checked against ImageMagick's
// -coalesce on files made by hand and by other tools), delays, limits, and the two menu
// items of the real window that replace the frames with a GIF.
#include "app/animation_file_fixture.h"
#include "board/frame_display.h"
#include "support/wait.h"

#include "board/board_state.h"
#include "codec/gif_reader.h"
#include "codec/picture.h"
#include "export/decompose_gif_dialog.h"
#include "export/gif_preview.h"
#include "export/gif_input.h"
#include "core/frame_marks.h"
#include "support/file_size_limit.h"
#include "support/gif_builder.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

std::vector<QImage> readAll(const QByteArray& gif, std::vector<int>* delays = nullptr)
{
    std::vector<QImage> frames;
    const GifReadResult result = readGifFrames(gif, [&](const QImage& frame, int delay) {
        frames.push_back(frame.copy());
        if (delays)
            delays->push_back(delay);
        return true;
    });
    if (!result.ok)
        frames.clear();
    return frames;
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// ImageMagick's convert, or empty when it is not installed.
QString imageMagick()
{
    for (const char* name : {"convert-im6.q16", "convert-im6", "magick", "convert"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (path.isEmpty())
            continue;
        QProcess p;
        p.start(path, {QStringLiteral("-version")});
        if (p.waitForFinished(20000) && p.readAllStandardOutput().contains("Version: ImageMagick"))
            return path;
    }
    return {};
}

// The frames ImageMagick shows for a GIF (-coalesce), as ARGB32.
std::vector<QImage> coalesced(const TempFolder& folder, const QString& gif)
{
    const QString pattern = folder.file(QStringLiteral("coalesced-%04d.png"));
    for (const QString& old : QDir(folder.path()).entryList({"coalesced-*.png"}))
        QFile::remove(folder.file(old));
    if (!run(imageMagick(), {gif, QStringLiteral("-coalesce"), QStringLiteral("PNG32:") + pattern}))
        return {};
    std::vector<QImage> frames;
    for (const QString& name : QDir(folder.path()).entryList({"coalesced-*.png"}, QDir::Files, QDir::Name))
        frames.push_back(QImage(folder.file(name)).convertToFormat(QImage::Format_ARGB32));
    return frames;
}

// Equal as shown: the same transparency, and the same colour wherever a pixel shows.
QString difference(const QImage& ours, const QImage& theirs)
{
    if (ours.size() != theirs.size())
        return QStringLiteral("size %1x%2 against %3x%4")
            .arg(ours.width())
            .arg(ours.height())
            .arg(theirs.width())
            .arg(theirs.height());
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y);
            const QRgb b = theirs.pixel(x, y);
            const bool shownA = qAlpha(a) != 0, shownB = qAlpha(b) != 0;
            if (shownA != shownB || (shownA && (a & 0xFFFFFF) != (b & 0xFFFFFF)))
                return QStringLiteral("pixel (%1, %2): %3 against %4").arg(x).arg(y).arg(a, 8, 16).arg(b, 8, 16);
        }
    return {};
}

std::vector<quint8> fill(int w, int h, const std::function<int(int, int)>& index)
{
    std::vector<quint8> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(quint8(index(x, y)));
    return out;
}

const std::vector<QRgb> kColours = {qRgb(255, 0, 0),  qRgb(0, 255, 0),    qRgb(0, 0, 255),   qRgb(255, 255, 255),
                                    qRgb(20, 20, 20), qRgb(200, 100, 50), qRgb(90, 180, 30), qRgb(10, 60, 240)};

// Hand-made GIFs: each disposal method, transparency, images smaller than the screen,
// local colour tables and interlaced rows.
std::vector<std::pair<const char*, QByteArray>> handMadeGifs()
{
    const auto some = [](int w, int h, int seed) {
        return fill(w, h, [=](int x, int y) { return (x + 2 * y + seed) % 8; });
    };
    std::vector<std::pair<const char*, QByteArray>> gifs;
    gifs.push_back({"every disposal, transparency, sub-rectangles",
                    buildGif(12, 9, kColours,
                             {
                                 {QRect(0, 0, 12, 9),
                                  fill(12, 9, [](int, int) { return 0; }),
                                  {},
                                  DISPOSE_DO_NOT,
                                  NO_TRANSPARENT_COLOR,
                                  10},
                                 {QRect(2, 1, 5, 4), some(5, 4, 1), {}, DISPOSE_DO_NOT, 3, 10},
                                 {QRect(0, 0, 4, 3), some(4, 3, 2), {}, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, 10},
                                 {QRect(6, 4, 5, 5), some(5, 5, 3), {}, DISPOSE_PREVIOUS, 5, 10},
                                 {QRect(1, 1, 8, 6), some(8, 6, 4), {}, DISPOSAL_UNSPECIFIED, 2, 10},
                                 {QRect(3, 3, 3, 3), some(3, 3, 5), {}, DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, 10},
                                 {QRect(4, 2, 2, 2), some(2, 2, 6), {}, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, 10},
                             })});
    gifs.push_back(
        {"local colour tables and interlaced rows",
         buildGif(9, 19, kColours,
                  {
                      {QRect(0, 0, 9, 19), some(9, 19, 0), {}, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 3, true, true},
                      {QRect(1, 2, 7, 13),
                       fill(7, 13, [](int x, int y) { return (x * y) % 4; }),
                       {qRgb(1, 2, 3), qRgb(250, 240, 230), qRgb(128, 0, 128), qRgb(0, 128, 128)},
                       DISPOSE_DO_NOT,
                       NO_TRANSPARENT_COLOR,
                       3,
                       true,
                       true},
                      {QRect(0, 5, 9, 3),
                       fill(9, 3, [](int x, int y) { return (x + y) % 2; }),
                       {qRgb(9, 9, 9), qRgb(99, 99, 99)},
                       DISPOSE_DO_NOT,
                       NO_TRANSPARENT_COLOR,
                       3,
                       false,
                       false},
                  })});
    // LZW minimum code sizes above giflib's 8, with enough strings to fill the code table
    // and start it again, interlaced and not.
    std::vector<QRgb> grey;
    for (int i = 0; i < 256; ++i)
        grey.push_back(qRgb(i, 255 - i, (i * 7) % 256));
    const auto busy = [](int w, int h, int seed) {
        std::vector<int> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back((x * x + 3 * y * y + x * y * seed) % 256);
        return out;
    };
    const std::vector<QRgb> reversed(grey.rbegin(), grey.rend());
    gifs.push_back({"LZW code sizes 9 to 11", rawGif(120, 100, grey,
                                                     {
                                                         {QRect(0, 0, 120, 100), busy(120, 100, 1), 9, {}, 10},
                                                         {QRect(3, 5, 50, 40), busy(50, 40, 2), 10, {}, 10, true},
                                                         {QRect(10, 2, 20, 30), busy(20, 30, 3), 11, reversed, 10},
                                                     })});
    return gifs;
}

// An animation of a square moving over stripes, as plain full frames.
std::vector<QImage> sourceFrames()
{
    std::vector<QImage> frames;
    for (int i = 0; i < 8; ++i) {
        QImage f(48, 32, QImage::Format_RGB32);
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                f.setPixel(x, y, kColours[size_t((y / 4) % 4)]);
        for (int y = 8; y < 18; ++y)
            for (int x = 4 * i; x < 4 * i + 10; ++x)
                f.setPixel(x, y, kColours[size_t(4 + i % 4)]);
        frames.push_back(f);
    }
    return frames;
}

QByteArray plainGif(const std::vector<QImage>& frames)
{
    std::vector<GifBuilderImage> images;
    for (const QImage& f : frames)
        images.push_back({f.rect(),
                          fill(f.width(), f.height(),
                               [&](int x, int y) {
                                   return int(std::find(kColours.begin(), kColours.end(), f.pixel(x, y) | 0xFF000000u)
                                              - kColours.begin());
                               }),
                          {},
                          DISPOSE_DO_NOT,
                          NO_TRANSPARENT_COLOR,
                          7});
    return buildGif(frames.front().width(), frames.front().height(), kColours, images);
}

bool haveTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

TEST(GifReader, ComposesFramesAsImageMagickShowsThem)
{
    const QString convert = imageMagick();
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    std::vector<std::pair<QString, QString>> files; // name, path
    for (const auto& [name, gif] : handMadeGifs()) {
        ASSERT_FALSE(gif.isEmpty()) << name;
        const QString path = folder.file(QString::number(files.size()) + QStringLiteral(".gif"));
        ASSERT_TRUE(folder.write(QFileInfo(path).fileName(), gif));
        files.push_back({QString::fromUtf8(name), path});
    }
    // The same animation optimised by other tools: sub-rectangles, transparency and
    // the disposal methods they choose.
    const QString source = folder.file("source.gif");
    ASSERT_TRUE(folder.write("source.gif", plainGif(sourceFrames())));
    struct Tool {
        const char* name;
        const char* program;
        QStringList arguments;
    };
    const std::vector<Tool> tools = {
        {"gifsicle -O3", "gifsicle", {"-O3", source, "-o", folder.file("o3.gif")}},
        {"gifsicle -O3 disposal background",
         "gifsicle",
         {"-O3", "--disposal=background", source, "-o", folder.file("bg.gif")}},
        {"gifsicle -O3 disposal previous, interlaced",
         "gifsicle",
         {"-O3", "--disposal=previous", "--interlace", source, "-o", folder.file("prev.gif")}},
        {"ImageMagick -layers optimize", "convert", {source, "-layers", "optimize", folder.file("im.gif")}},
        {"ffmpeg", "ffmpeg", {"-v", "error", "-y", "-i", source, folder.file("ff.gif")}},
    };
    for (const Tool& tool : tools) {
        const QString program =
            QString::fromLatin1(tool.program) == "convert" ? convert : QString::fromLatin1(tool.program);
        if (!haveTool(tool.program)) {
            ADD_FAILURE() << tool.program << " is not installed";
            continue;
        }
        ASSERT_TRUE(run(program, tool.arguments)) << tool.name;
        files.push_back({QString::fromUtf8(tool.name), tool.arguments.last()});
    }
    for (const auto& [name, path] : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::vector<QImage> ours = readAll(file.readAll());
        const std::vector<QImage> theirs = coalesced(folder, path);
        ASSERT_FALSE(theirs.empty());
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_EQ(difference(ours[i], theirs[i]).toStdString(), "") << "frame " << i + 1;
    }
}

// A graphic control block longer than its four bytes still gives the frame its delay
// and transparency, read from its first four.
TEST(GifReader, ReadsALongerControlBlockByItsFirstFourBytes)
{
    QByteArray gif =
        buildGif(3, 2, kColours,
                 {
                     {QRect(0, 0, 3, 2), fill(3, 2, [](int x, int) { return x; }), {}, DISPOSE_DO_NOT, 1, 37},
                 });
    const qsizetype at = gif.indexOf(QByteArray("\x21\xF9\x04", 3));
    ASSERT_GE(at, 0);
    gif[at + 2] = 5;
    gif.insert(at + 7, char(0x7F));
    std::vector<int> delays;
    const std::vector<QImage> frames = readAll(gif, &delays);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(delays, std::vector<int>{37});
    EXPECT_EQ(frames[0].pixel(0, 0), kColours[0]);
    EXPECT_EQ(qAlpha(frames[0].pixel(1, 0)), 0);
}

TEST(GifReader, ClipsImagesToTheScreenAndRefusesWhatItCannotRead)
{
    // An image that reaches past the screen's right and bottom edges.
    const QByteArray clipped = buildGif(
        4, 4, kColours,
        {
            {QRect(2, 2, 5, 5), fill(5, 5, [](int, int) { return 1; }), {}, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 0},
        });
    const std::vector<QImage> frames = readAll(clipped);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), QSize(4, 4));
    EXPECT_EQ(frames[0].pixel(3, 3), kColours[1]);
    EXPECT_EQ(qAlpha(frames[0].pixel(1, 1)), 0);

    // A first image smaller than the screen leaves the rest transparent; disposing it to
    // the background clears its own rectangle to transparent and nothing else, as
    // browsers show it. (ImageMagick paints the rest of the screen in the background
    // colour there, which no player shows.)
    const QByteArray small = buildGif(
        10, 8, kColours,
        {
            {QRect(2, 2, 4, 3),
             fill(4, 3, [](int, int) { return 2; }),
             {},
             DISPOSE_BACKGROUND,
             NO_TRANSPARENT_COLOR,
             5},
            {QRect(5, 4, 5, 4), fill(5, 4, [](int x, int) { return x % 2 ? 1 : 6; }), {}, DISPOSE_DO_NOT, 1, 5},
        });
    const std::vector<QImage> two = readAll(small);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(qAlpha(two[0].pixel(0, 0)), 0);
    EXPECT_EQ(two[0].pixel(2, 2), kColours[2]);
    EXPECT_EQ(qAlpha(two[1].pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(two[1].pixel(2, 2)), 0); // disposed
    EXPECT_EQ(two[1].pixel(5, 4), kColours[6]);
    EXPECT_EQ(qAlpha(two[1].pixel(6, 4)), 0); // the transparent index shows what lay under it

    const QByteArray good = plainGif(sourceFrames());
    const std::vector<std::pair<const char*, QByteArray>> refused = {
        {"empty", QByteArray()},
        {"no GIF", QByteArray("GIF89x not a gif at all")},
        {"cut in the middle of an image", good.left(good.size() / 2)},
        {"without its trailer", good.left(good.size() - 1)},
        {"screen past the limit", buildGif(16385, 2, kColours, {{QRect(0, 0, 1, 1), {0}, {}, 0, -1, 0}})},
        {"no image", buildGif(4, 4, kColours, {})},
        // 65535 × 65535 pixels announced, 20 given: refused once the data ends, without
        // room made for what was announced.
        {"an image far larger than its data", rawGifHeader(8, 6, kColours)
                                                  + QByteArray(",\0\0\0\0\xff\xff\xff\xff\0", 10)
                                                  + lzwImageData(std::vector<int>(20, 1), 3) + ";"},
    };
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(readAll(bytes).empty());
    }
    GifReadLimits few;
    few.maxFrames = 7;
    EXPECT_FALSE(readGifFrames(
                     good, [](const QImage&, int) { return true; }, few)
                     .ok);
    few.maxFrames = 8;
    few.maxTotalPixels = 48 * 32 * 8; // the screens alone, without the images
    EXPECT_FALSE(readGifFrames(
                     good, [](const QImage&, int) { return true; }, few)
                     .ok);
}

// Files that other readers show, made by hand: the same picture each time.
const std::vector<int> kPicture = [] {
    std::vector<int> indexes;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            indexes.push_back((x + 2 * y) % 4);
    return indexes;
}();

QByteArray withoutColourTable()
{
    return rawGif(8, 6, {}, {{QRect(0, 0, 8, 6), kPicture, 2, {}, 10}});
}

QByteArray withCodeSize(int codeSize)
{
    return rawGif(8, 6, kColours,
                  {{QRect(0, 0, 8, 6), kPicture, codeSize, {}, 10},
                   {QRect(2, 1, 4, 4), std::vector<int>(16, 5), codeSize, {}, 20}});
}

QByteArray withSecondHeader()
{
    // A whole second GIF right after the first image, where the trailer would be.
    return rawGifHeader(8, 6, kColours) + rawGifImage({QRect(0, 0, 8, 6), kPicture, 2, {}, 10})
           + rawGif(8, 6, kColours, {{QRect(0, 0, 8, 6), std::vector<int>(48, 6), 2, {}, 30}});
}

TEST(GifReader, OpensWhatOtherReadersShow)
{
    // No colour table at all: black and white for indexes 0 and 1, black for the others.
    std::vector<int> delays;
    std::vector<QImage> frames = readAll(withoutColourTable(), &delays);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(delays, std::vector<int>{10});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const int index = kPicture[size_t(y * 8 + x)];
            EXPECT_EQ(frames[0].pixel(x, y), index == 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) << x << "," << y;
        }

    // LZW minimum code sizes 9 to 11 give the frames that code size 8 gives.
    const std::vector<QImage> byGiflib = readAll(withCodeSize(8));
    ASSERT_EQ(byGiflib.size(), 2u);
    EXPECT_EQ(byGiflib[0].pixel(0, 0), kColours[0]);
    EXPECT_EQ(byGiflib[1].pixel(3, 3), kColours[5]);
    for (const int codeSize : {9, 10, 11}) {
        SCOPED_TRACE(codeSize);
        delays.clear();
        frames = readAll(withCodeSize(codeSize), &delays);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], byGiflib[0]);
        EXPECT_EQ(frames[1], byGiflib[1]);
        EXPECT_EQ(delays, (std::vector<int>{10, 20}));
    }

    // A second GIF header after the first image: the animation ends before it.
    delays.clear();
    frames = readAll(withSecondHeader(), &delays);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], byGiflib[0]);
    EXPECT_EQ(delays, std::vector<int>{10});

    // What stays refused: code size 12 (no room for a string), wide data that breaks off
    // or codes a string not yet defined, and anything but a block before the first image.
    const QByteArray wide = withCodeSize(10);
    const qsizetype wideData = wide.indexOf(QByteArray(",\0\0\0\0\x08\0\x06\0\0\x0A", 11)) + 11;
    // An 8 × 1 image of code size 9: clear, index 1, then code 600 where 514 is the next
    // to be defined, and the end (codes of 10 bits).
    const QByteArray undefinedCode = rawGifHeader(8, 6, kColours) + QByteArray(",\0\0\0\0\x08\0\x01\0\0", 10)
                                     + QByteArray("\x09\x05\x00\x06\x80\x65\x80\x00;", 9);
    // An 8 × 6 image whose data holds 20 indexes.
    const QByteArray shortData = rawGifHeader(8, 6, kColours) + QByteArray(",\0\0\0\0\x08\0\x06\0\0", 10)
                                 + lzwImageData(std::vector<int>(20, 1), 9) + ";";
    const std::vector<std::pair<const char*, QByteArray>> refused = {
        {"code size 12", withCodeSize(12)},
        {"wide data cut", wide.left(wideData + 6)},
        {"wide data ends before the image is full", shortData},
        {"wide code not yet defined", undefinedCode},
        {"second header before any image", rawGifHeader(8, 6, kColours) + withCodeSize(8)},
    };
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(readGifFrames(bytes, [](const QImage&, int) { return true; }).ok);
    }
}

struct GifInput : AnimationFileWindow {
    QString writeGif(const QString& name, const QByteArray& bytes)
    {
        EXPECT_TRUE(files.write(name, bytes));
        return files.file(name);
    }
};

TEST_F(GifInput, OpeningReplacesTheFramesWithTheGifsFramesAndDelays)
{
    ASSERT_TRUE(store().addFrame(encodeBmp(QImage(5, 5, QImage::Format_RGB32)), 0, false, 999));
    const auto solid = [](int index) { return fill(30, 20, [=](int, int) { return index; }); };
    const QString path = writeGif("delays.gif", buildGif(30, 20, kColours,
                                                         {
                                                             {QRect(0, 0, 30, 20), solid(0), {}, 0, -1, 10},
                                                             {QRect(0, 0, 30, 20), solid(1), {}, 0, -1, 0},
                                                             {QRect(0, 0, 30, 20), solid(2), {}, 0, -1, 25},
                                                         }));
    menu("打开GIF动画", path);
    EXPECT_TRUE(prompts->shown.empty());
    ASSERT_EQ(store().count(), 3);
    const qint32 delays[] = {100, 0, 250};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(store().frame(i).delayMs, delays[i - 1]);
        EXPECT_EQ(window->framePanel()->delayCell(i - 1), QString::number(delays[i - 1]));
        EXPECT_EQ(decodePicture(*store().readFramePicture(i))->pixel(7, 7), kColours[size_t(i - 1)]);
    }
    EXPECT_EQ(board().canvases.mainBoard.size(), QSize(30, 20));
    ASSERT_TRUE(waitForFramesShown(board().canvases));
    EXPECT_EQ(board().canvases.mainBoard.pixel(3, 3), 0x0000FFu); // frame 1, red (0x00BBGGRR)
    EXPECT_TRUE(window->framePanel()->selectedRows().empty());
}

// The MD5 of a picture's pixels, row by row without padding, with its format's name.
QString pixelDigest(const QImage& image)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)),
                                    qsizetype(image.width()) * image.depth() / 8));
    return QStringLiteral("%1x%2 %3 %4")
        .arg(image.width())
        .arg(image.height())
        .arg(image.format() == QImage::Format_ARGB32 ? QStringLiteral("ARGB32") : QStringLiteral("other"))
        .arg(QString::fromLatin1(hash.result().toHex()));
}

// The stored frames decode to the very pixels they always did: pinned digests of the
// frames of GIFs with transparency, every disposal method, images smaller than the
// screen, local colour tables and interlaced rows.
TEST_F(GifInput, OpenedFramesKeepTheirPixels)
{
    const std::vector<std::pair<const char*, QByteArray>> gifs = handMadeGifs();
    const std::map<std::string, std::vector<std::string>> pinned = {
        {"every disposal, transparency, sub-rectangles",
         {"12x9 ARGB32 b79523ece5a0c9dd53c5de27d349977d", "12x9 ARGB32 8ee02100799403706fe9f0fad97bd685",
          "12x9 ARGB32 41936ecb81e30ef661028a6e5aa5a400", "12x9 ARGB32 73a88f44295c89989aa99fc682922c42",
          "12x9 ARGB32 698ba9479a03b395bad0d704a7a30580", "12x9 ARGB32 111fc1e1f0f8dac40fd99cd95ca5de34",
          "12x9 ARGB32 2b51ecd2de8daa9e6d59d804762f8452"}},
        {"local colour tables and interlaced rows",
         {"9x19 ARGB32 e6a5d491511b07b31caf3012295d0404", "9x19 ARGB32 c724a6a1dba780ab6daca9ba8ded25ac",
          "9x19 ARGB32 d74a8af6809300c96a0219156d29c122"}},
        {"LZW code sizes 9 to 11",
         {"120x100 ARGB32 2ec2f6c8999c00c2ffbb42447222009b", "120x100 ARGB32 5b8f781dcaa82569350ef89a67d8cb42",
          "120x100 ARGB32 a0386a2af88bd75c4b544670fa5f3d07"}},
    };
    for (const auto& [name, bytes] : gifs) {
        SCOPED_TRACE(name);
        prompts->shown.clear();
        menu("打开GIF动画", writeGif("pinned.gif", bytes));
        EXPECT_TRUE(prompts->shown.empty()) << lastMessage().toStdString();
        const std::vector<QImage> read = readAll(bytes);
        ASSERT_EQ(store().count(), int(read.size()));
        std::vector<std::string> digests;
        for (int i = 1; i <= store().count(); ++i) {
            const std::optional<QImage> frame = decodePicture(*store().readFramePicture(i));
            ASSERT_TRUE(frame);
            EXPECT_TRUE(*frame == read[size_t(i - 1)]) << "frame " << i;
            digests.push_back(pixelDigest(*frame).toStdString());
        }
        EXPECT_EQ(digests, pinned.at(name));
    }
}

TEST_F(GifInput, ABrokenGifChangesNothing)
{
    ASSERT_TRUE(store().addFrame(encodeBmp(QImage(5, 5, QImage::Format_RGB32)), 0, false, 70));
    const FrameRecord before = store().frame(1);
    const QSize boardBefore = board().canvases.mainBoard.size();
    const QByteArray good = plainGif(sourceFrames());
    const std::vector<std::pair<const char*, QByteArray>> broken = {
        {"no GIF", QByteArray("plain text")},
        {"truncated", good.left(good.size() - 40)},
        {"huge screen", buildGif(20000, 20000, kColours, {{QRect(0, 0, 1, 1), {0}, {}, 0, -1, 0}})},
        {"LZW code size 12", withCodeSize(12)},
        {"a second header before any image", rawGifHeader(8, 6, kColours) + withCodeSize(8)},
    };
    for (const auto& [name, bytes] : broken) {
        SCOPED_TRACE(name);
        prompts->shown.clear();
        menu("打开GIF动画", writeGif("broken.gif", bytes));
        EXPECT_EQ(lastMessage(), "打开失败！");
        ASSERT_EQ(store().count(), 1);
        EXPECT_EQ(store().frame(1), before);
        EXPECT_EQ(board().canvases.mainBoard.size(), boardBefore);
    }
}

// A GIF of `count` frames: the moving square over and over.
QByteArray longGif(int count)
{
    const std::vector<QImage> some = sourceFrames();
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(some[size_t(i) % some.size()]);
    return plainGif(frames);
}

// A long GIF opens as a job: the window goes on answering, a frame command meanwhile says
// why it waits, 进度条1 shows itself busy while the frames are decoded and then counts
// them as they go into the store, and the end leaves it empty.
TEST_F(GifInput, OpeningIsAJobThatCountsTheFramesWhileTheWindowAnswers)
{
    constexpr int kFrames = 800;
    const QString path = writeGif("long.gif", longGif(kFrames));
    QString refusal;
    int framesWhenRefused = -1;
    BarWatch watch(*window, [&] {
        if (!state->core.jobs.busy() || framesWhenRefused >= 0)
            return;
        framesWhenRefused = store().count();
        window->menus().action(QStringLiteral("帧操作/全部删除"))->trigger();
        refusal = window->statusBar()->currentMessage();
    });
    menu("打开GIF动画", path);
    EXPECT_TRUE(prompts->shown.empty()) << lastMessage().toStdString();
    ASSERT_EQ(store().count(), kFrames);
    EXPECT_EQ(window->framePanel()->rowCount(), kFrames);
    EXPECT_EQ(refusal, "正在打开GIF动画，请等它完成后再试");
    EXPECT_TRUE(watch.sawBusy());
    EXPECT_TRUE(watch.sawBetween(kFrames)) << "进度条1 did not count the frames";
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_EQ(watch.seen.front(), std::make_pair(0, 0));
    EXPECT_EQ(window->progressBar()->value(), 0);
    EXPECT_EQ(window->progressBar()->maximum(), kFrames);
    EXPECT_EQ(window->framePanel()->statusText(), QStringLiteral("帧数：%1").arg(kFrames));
}

// Closing the window stops the job: while the GIF is decoded the frames stay as they
// were; once they are being replaced, the frames stored until then stay, each with its row.
TEST_F(GifInput, AWindowCloseStopsTheOpeningAndTheListMatchesTheStore)
{
    constexpr int kFrames = 800;
    const QString path = writeGif("long.gif", longGif(kFrames));
    ClosedOpening closedOpening;
    closeTheWindowWhileOpening(*this, "打开GIF动画", path, closedOpening);
    if (HasFatalFailure())
        return;
    const int stored = closedOpening.stored;
    EXPECT_LT(stored, kFrames);
    for (int n : {1, stored}) {
        EXPECT_TRUE(decodePicture(store().readFramePicture(n).value_or(QByteArray())).has_value()) << n;
        EXPECT_EQ(store().frame(n).delayMs, 70);
        EXPECT_EQ(window->framePanel()->delayCell(n - 1), "70");
    }
}

// A window that goes without being closed (the program's exit routine) ends its job
// first: the job's pieces and its last step use the window and the frames.
TEST_F(GifInput, AWindowDestroyedDuringAJobEndsItFirst)
{
    const QString path = writeGif("long.gif", longGif(800));
    startFromMenu("打开GIF动画", path);
    ASSERT_TRUE(state->core.jobs.busy());
    window.reset();
    EXPECT_FALSE(state->core.jobs.busy());
    QTest::qWait(50); // nothing of the job is left to run
    EXPECT_TRUE(prompts->shown.empty()) << lastMessage().toStdString();
}

// A store that cannot grow ends the job with the one message that says why: the frames
// written until then stay, each with its row, and neither "打开失败！" nor "分解完毕！"
// follows.
TEST_F(GifInput, AFailedWriteEndsOpeningAndDecomposingWithOneMessage)
{
    constexpr int kFrames = 400;
    const QString path = writeGif("long.gif", longGif(kFrames));
    for (const bool decompose : {false, true}) {
        SCOPED_TRACE(decompose ? "decompose" : "open");
        ASSERT_TRUE(store().clearFrameStore());
        prompts->shown.clear();
        QPointer<DecomposeGifDialog> dialog;
        if (decompose) {
            menu("分解GIF动画");
            dialog = window->findChild<DecomposeGifDialog*>(QStringLiteral("DecomposeGifDialog"));
            ASSERT_TRUE(dialog);
            dialogs->answers.push_back(path);
            dialog->openButton()->click();
        }
        {
            const FileSizeLimit disk(64 * 1024);
            if (decompose)
                dialog->decomposeButton()->click();
            else
                startFromMenu("打开GIF动画", path);
            ASSERT_TRUE(waitForJobs(state->core.jobs));
        }
        ASSERT_EQ(prompts->shown.size(), 1u) << prompts->texts().join(" | ").toStdString();
        EXPECT_TRUE(lastMessage().startsWith("写入帧文件失败")) << lastMessage().toStdString();
        EXPECT_TRUE(lastMessage().contains("File too large")) << lastMessage().toStdString();
        const int stored = store().count();
        EXPECT_GT(stored, 0);
        EXPECT_LT(stored, kFrames);
        EXPECT_EQ(window->framePanel()->rowCount(), stored);
        EXPECT_TRUE(decodePicture(store().readFramePicture(stored).value_or(QByteArray())).has_value());
        if (decompose) {
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->decomposeButton()->text(), "开始分解");
            dialog->close();
        }
    }
}

TEST_F(GifInput, GifsThatOtherReadersShowAreOpened)
{
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<qint32> delays;
    } cases[] = {
        {"no colour table", withoutColourTable(), {100}},
        {"LZW code size 11", withCodeSize(11), {100, 200}},
        {"a second header after the first image", withSecondHeader(), {100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store().addFrame(encodeBmp(QImage(5, 5, QImage::Format_RGB32)), 0, false, 70));
        prompts->shown.clear();
        menu("打开GIF动画", writeGif("other.gif", c.bytes));
        EXPECT_TRUE(prompts->shown.empty()) << lastMessage().toStdString();
        ASSERT_EQ(store().count(), int(c.delays.size()));
        for (int i = 1; i <= store().count(); ++i)
            EXPECT_EQ(store().frame(i).delayMs, c.delays[size_t(i - 1)]);
        EXPECT_EQ(board().canvases.mainBoard.size(), QSize(8, 6));
    }
}

TEST_F(GifInput, DecomposingTakesEveryFrameAsTheBoxShowsIt)
{
    menu("分解GIF动画");
    auto* dialog = window->findChild<DecomposeGifDialog*>(QStringLiteral("DecomposeGifDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "GIF动画分解");
    dialog->decomposeButton()->click();
    EXPECT_EQ(lastMessage(), "请先打开要分解的GIF动画");
    EXPECT_EQ(dialog->decomposeButton()->text(), "开始分解");

    dialogs->answers.push_back(writeGif("anim.gif", plainGif(sourceFrames())));
    dialog->openButton()->click();
    EXPECT_TRUE(waitUntil([&] { return dialog->movie()->isValid(); }, 10000));
    QPointer<DecomposeGifDialog> alive(dialog);
    dialog->decomposeButton()->click();
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    QCoreApplication::processEvents();
    EXPECT_EQ(lastMessage(), "分解完毕！");
    ASSERT_EQ(store().count(), 8);
    const std::vector<QImage> source = sourceFrames();
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(store().frame(i).delayMs, 70);
        const auto picture = decodePicture(*store().readFramePicture(i));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->convertToFormat(QImage::Format_RGB32), source[size_t(i - 1)]) << i;
    }
    EXPECT_EQ(board().canvases.mainBoard.size(), QSize(48, 32));
    EXPECT_EQ(window->progressBar()->value(), 0);
    EXPECT_EQ(window->progressBar()->maximum(), 8);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()); // closed after a decomposition

    // A file that is no GIF: the box shows nothing and decomposing says so.
    menu("分解GIF动画");
    dialog = window->findChild<DecomposeGifDialog*>(QStringLiteral("DecomposeGifDialog"));
    ASSERT_TRUE(dialog);
    dialogs->answers.push_back(writeGif("bad.gif", "GIF89a broken"));
    dialog->openButton()->click();
    dialog->decomposeButton()->click();
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    EXPECT_EQ(lastMessage(), "分解GIF动画失败！请确定你提供的图片是否正确。");
    EXPECT_EQ(store().count(), 8);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->decomposeButton()->text(), "开始分解");
    dialog->close();
}

// A long GIF takes a while to check before the box shows it: the window goes on answering
// meanwhile, and a GIF chosen again before the check ended is the one shown.
TEST_F(GifInput, AChosenGifIsCheckedOffTheWindowsThreadAndTheLastChoiceIsShown)
{
    menu("分解GIF动画");
    auto* dialog = window->findChild<DecomposeGifDialog*>(QStringLiteral("DecomposeGifDialog"));
    ASSERT_TRUE(dialog);
    dialogs->answers.push_back(writeGif("long.gif", longGif(400)));
    dialog->openButton()->click();
    EXPECT_FALSE(dialog->movie()->isValid()) << "checked on the window's thread";
    const QString chosen = writeGif("anim.gif", plainGif(sourceFrames()));
    dialogs->answers.push_back(chosen);
    dialog->openButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->movie()->isValid(); }, 10000));
    QTest::qWait(100); // an answer of the first check would have come by now
    EXPECT_EQ(dialog->gifPath(), chosen);
    EXPECT_EQ(dialog->movie()->frameCount(), 8);
    dialog->decomposeButton()->click();
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    EXPECT_EQ(store().count(), 8);
}

// Esc (as the close box) stops a decomposition under way: the frames stored until then
// stay with their rows, no message, and the dialog closes once the job has ended.
TEST_F(GifInput, EscStopsADecompositionUnderWayAndClosesTheDialog)
{
    constexpr int kFrames = 800;
    menu("分解GIF动画");
    QPointer<DecomposeGifDialog> dialog = window->findChild<DecomposeGifDialog*>(QStringLiteral("DecomposeGifDialog"));
    ASSERT_TRUE(dialog);
    dialogs->answers.push_back(writeGif("long.gif", longGif(kFrames)));
    dialog->openButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->movie()->isValid(); }, 20000));
    bool escPressed = false;
    BarWatch watch(*window, [&] {
        if (!escPressed && dialog && state->core.jobs.busy() && store().count() > 0) {
            escPressed = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    dialog->decomposeButton()->click();
    EXPECT_EQ(dialog->decomposeButton()->text(), "分解中……");
    // Whether the job went on after Esc shows in the frames it left (fewer than the GIF's),
    // not in a time: a loaded machine may keep the window from looking for a while.
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    ASSERT_TRUE(escPressed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "the dialog stayed";
    EXPECT_TRUE(prompts->shown.empty()) << lastMessage().toStdString();
    const int stored = store().count();
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, kFrames);
    EXPECT_EQ(window->framePanel()->rowCount(), stored);
    EXPECT_TRUE(watch.sawBusy());
    EXPECT_EQ(window->progressBar()->value(), 0);
}

} // namespace
