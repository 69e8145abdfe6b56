// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/picture.h"
#include "core/frame_store.h"
#include "core/picture_convert.h"
#include "codec/gif_reader.h"
#include "export/gif_export.h"
#include "export/gif_input.h"
#include "platform/canvas.h"
#include "support/gif_builder.h"
#include "support/gif_viewed.h"
#include "support/temp_folder.h"

#include <QDir>
#include <numeric>
#include <gtest/gtest.h>

namespace {

TEST(GifExport, LoopCountFromText)
{
    const struct {
        const char* text;
        bool loops;
        int loopCount;
        int writerLoopCount; // -1: no loop block
    } cases[] = {
        {"无限次", true, 0, 0}, {"禁止循环", false, 0, -1}, {"3", true, 3, 3},   {"0", false, 0, -1},
        {"-2", false, 0, -1},   {"abc", false, 0, -1},      {"7次", true, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GifAnimationSettings settings;
        settings.loopCount = 99;
        applyLoopText(QString::fromUtf8(c.text), settings);
        EXPECT_EQ(settings.loops, c.loops);
        EXPECT_EQ(settings.loopCount, c.loopCount);
        EXPECT_EQ(gifOptionsFor(settings).loopCount, c.writerLoopCount);
    }
}

// The delays in hundredths of every image of a GIF, as the file has them.
std::vector<int> gifDelays(const QByteArray& gif)
{
    std::vector<int> delays;
    readGifFrames(gif, [&](const QImage&, int delay) {
        delays.push_back(delay);
        return true;
    });
    return delays;
}

// A 60-a-second recording and one from a 1 ms timer: no image in the file is shorter
// than viewers play as written, and the file lasts as long as the frames.
TEST(GifExport, FramesTooShortForViewersAreMergedIntoTheNext)
{
    const struct {
        const char* name;
        std::vector<qint32> ms;
        size_t images;
    } cases[] = {
        {"60 a second", {16, 17, 16, 17, 16, 17, 16, 17, 16, 17, 16, 17}, 8},
        {"1 ms timer", {1, 1, 0, 30, 1, 1, 1, 4, 2, 1, 60, 1}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder storeFolder, out;
        FrameStore store;
        ASSERT_TRUE(store.create(storeFolder.path()));
        for (size_t i = 0; i < c.ms.size(); ++i) {
            QImage image(12, 8, QImage::Format_RGB32);
            image.fill(qRgb(int(i) * 20, 100, 255 - int(i) * 20));
            ASSERT_TRUE(store.addFrame(encodePng(image), 0, false, c.ms[i]));
            store.changeFrame(store.count()).delayMs = c.ms[i]; // 0 stays 0
        }
        GifAnimationSettings settings;
        settings.width = 12;
        settings.height = 8;
        settings.frameCount = store.count();
        qint64 progress = 0, steps = 0;
        WriteHooks hooks;
        hooks.progress = [&](qint64 done, qint64 of) { progress = done, steps = of; };
        const QString path = out.file(QStringLiteral("s.gif"));
        ASSERT_EQ(writeGifAnimation(store.snapshot(), settings, PictureFormat::asCaptured, path, hooks),
                  WriteResult::saved);
        // Frames left out count too, in both passes.
        EXPECT_EQ(progress, 2 * store.count());
        EXPECT_EQ(steps, 2 * store.count());
        const std::vector<int> delays = gifDelays(out.read(QStringLiteral("s.gif")));
        EXPECT_EQ(delays.size(), c.images);
        for (int d : delays)
            EXPECT_GE(d, 2);
        const qint64 total = std::accumulate(c.ms.begin(), c.ms.end(), qint64(0));
        EXPECT_LE(std::abs(std::accumulate(delays.begin(), delays.end(), qint64(0)) * 10 - total), 10);
        // The last picture is the last frame's.
        const std::vector<QImage> shown = gifFramesAsViewed(out.read(QStringLiteral("s.gif")));
        ASSERT_EQ(shown.size(), c.images);
        EXPECT_EQ(shown.back().pixel(3, 3), qRgb(int(c.ms.size() - 1) * 20, 100, 255 - int(c.ms.size() - 1) * 20));
    }
}

// A GIF that draws its picture in parts of 0 hundredths, opened and saved again: the
// parts go, the picture they make stays with the delay of the frame that shows it.
TEST(GifExport, AGifOpenedWithFramesOf0HundredthsKeepsItsPictureWhenSavedAgain)
{
    const std::vector<QRgb> colours = {qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 160, 0)};
    const auto square = [](int x, quint8 index, int delay) {
        GifBuilderImage image;
        image.rect = QRect(x, 0, 4, 4);
        image.indexes.assign(16, index);
        image.disposal = DISPOSE_DO_NOT;
        image.delay = delay;
        return image;
    };
    GifBuilderImage background;
    background.rect = QRect(0, 0, 12, 4);
    background.indexes.assign(48, 0);
    background.disposal = DISPOSE_DO_NOT;
    background.delay = 0;
    const QByteArray original =
        buildGif(12, 4, colours, {background, square(0, 1, 0), square(4, 2, 0), square(8, 3, 50), square(0, 0, 30)});
    ASSERT_FALSE(original.isEmpty());
    const std::optional<GifFrames> opened = decodeGifFrames(original);
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->frames.size(), 5u);

    TempFolder storeFolder, out;
    FrameStore store;
    ASSERT_TRUE(store.create(storeFolder.path()));
    for (const GifFrame& frame : opened->frames) {
        ASSERT_TRUE(store.addFrame(frame.picture, 0, false, frame.delayMs));
        store.changeFrame(store.count()).delayMs = frame.delayMs;
    }
    EXPECT_EQ(store.frame(2).delayMs, 0);
    GifAnimationSettings settings;
    settings.width = 12;
    settings.height = 4;
    settings.frameCount = store.count();
    const QString path = out.file(QStringLiteral("again.gif"));
    ASSERT_EQ(writeGifAnimation(store.snapshot(), settings, PictureFormat::asCaptured, path, {}), WriteResult::saved);
    const QByteArray saved = out.read(QStringLiteral("again.gif"));
    EXPECT_EQ(gifDelays(saved), (std::vector<int>{50, 30}));
    const std::vector<QImage> shown = gifFramesAsViewed(saved);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(shown[0].pixel(5, 1), qRgb(0, 0, 255));
    EXPECT_EQ(shown[0].pixel(9, 1), qRgb(0, 160, 0));
    EXPECT_EQ(shown[1].pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(shown[1].pixel(9, 1), qRgb(0, 160, 0));
}

struct GifExportSave : ::testing::Test {
    TempFolder storeFolder;
    TempFolder out;
    FrameStore store;
    GifAnimationSettings settings;

    void SetUp() override
    {
        ASSERT_TRUE(store.create(storeFolder.path()));
        for (int i = 0; i < 5; ++i) {
            QImage image(20, 10, QImage::Format_RGB32);
            image.fill(qRgb(50 * i, 20, 200 - 30 * i));
            ASSERT_TRUE(store.addFrame(encodePng(image), 0, false, 100));
        }
        settings.width = 20;
        settings.height = 10;
        settings.frameCount = store.count();
    }
};

TEST_F(GifExportSave, FailureKeepsWhatWasThere)
{
    const QString path = out.file(QStringLiteral("old.gif"));
    ASSERT_TRUE(out.write(QStringLiteral("old.gif"), "old bytes"));
    // The writing pass reads the frames again, and its first read fails: the file was begun.
    settings.keptFramesBudget = 0;
    const FrameSnapshot frames = store.snapshot();
    WriteHooks hooks;
    hooks.progress = [&](qint64 done, qint64 total) {
        if (done == total / 2)
            frames.byteFileForTest().failReadOrWrite(0);
    };
    QString why;
    EXPECT_EQ(writeGifAnimation(frames, settings, PictureFormat::asCaptured, path, hooks, &why), WriteResult::failed);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(out.read(QStringLiteral("old.gif")), QByteArray("old bytes"));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.gif"});
}

TEST_F(GifExportSave, DitheringIsAskedForEveryFrameAndBothPassesCount)
{
    int asked = 0;
    settings.dither = [&] { return ++asked % 2 == 0; };
    std::vector<std::pair<qint64, qint64>> progress;
    WriteHooks hooks;
    hooks.progress = [&](qint64 done, qint64 total) { progress.emplace_back(done, total); };
    const QString path = out.file(QStringLiteral("d.gif"));
    ASSERT_EQ(writeGifAnimation(store.snapshot(), settings, PictureFormat::gif, path, hooks), WriteResult::saved);
    EXPECT_EQ(asked, 5);
    // A step for every frame, of the palette pass (the first half) and of the writing pass.
    std::vector<std::pair<qint64, qint64>> expected;
    for (qint64 done = 0; done <= 10; ++done)
        expected.emplace_back(done, 10);
    EXPECT_EQ(progress, expected);
    const auto first = decodePicture(out.read(QStringLiteral("d.gif")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(20, 10));
    EXPECT_EQ(first->pixel(3, 3), qRgb(0, 20, 200));
}

// 保存格式框: "无" hands each picture over as stored, "jpg" JPEG-encodes it first.
// 16 × 16 pictures have at most 256 colours, so the GIF keeps them exactly.
TEST(GifExport, FrameFormatReachesTheWriter)
{
    TempFolder storeFolder, out;
    FrameStore store;
    ASSERT_TRUE(store.create(storeFolder.path()));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(30, 60, 200));
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            image.setPixel(x, y, qRgb(250, 250, 20));
    const QByteArray stored = encodePng(image);
    ASSERT_TRUE(store.addFrame(stored, 0, false, 100));
    QByteArray jpeg;
    ASSERT_TRUE(convertPictureFormat(stored, PictureFormat::jpeg, jpeg));
    const std::optional<QImage> asJpeg = decodePicture(jpeg);
    ASSERT_TRUE(asJpeg);
    ASSERT_NE(asJpeg->convertToFormat(QImage::Format_RGB32), image); // the conversion shows

    GifAnimationSettings settings;
    settings.width = 16;
    settings.height = 16;
    settings.frameCount = 1;
    const struct {
        PictureFormat frameFormat;
        QImage expected;
    } cases[] = {
        {PictureFormat::asCaptured, image},
        {PictureFormat::bmp, image},
        {PictureFormat::jpeg, asJpeg->convertToFormat(QImage::Format_RGB32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.frameFormat));
        const QString path = out.file(QStringLiteral("f.gif"));
        settings.dither = [] { return false; };
        ASSERT_EQ(writeGifAnimation(store.snapshot(), settings, c.frameFormat, path, {}), WriteResult::saved);
        const std::optional<QImage> written = decodePicture(out.read(QStringLiteral("f.gif")));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->convertToFormat(QImage::Format_RGB32), c.expected);
    }
}

// The GIF shows what the board shows: frames over the board's background colour,
// which fills the board wherever a frame does not reach; larger frames cropped.
TEST(GifExport, FramesShowOverTheBoardBackground)
{
    TempFolder storeFolder, out;
    FrameStore store;
    ASSERT_TRUE(store.create(storeFolder.path()));
    const QRgb background = toQRgb(0xA05A00); // the board's 0x00BBGGRR: rgb(0, 90, 160)
    const QRgb halfWhite = qRgba(255, 255, 255, 128);
    const auto solid = [](QSize size, QRgb colour) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    QImage holes = solid(QSize(20, 10), qRgba(0, 255, 0, 0)); // left half: nothing
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            holes.setPixel(x, y, halfWhite);
    QImage large = solid(QSize(30, 14), qRgb(0, 0, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            large.setPixel(x, y, qRgb(255, 0, 255));
    const QImage pictures[] = {solid(QSize(20, 10), qRgb(255, 0, 0)), solid(QSize(8, 5), qRgb(255, 255, 0)), holes,
                               large};
    for (const QImage& picture : pictures)
        ASSERT_TRUE(store.addFrame(encodePng(picture), 0, false, 100));

    GifAnimationSettings settings;
    settings.width = 20;
    settings.height = 10;
    settings.frameCount = store.count();
    settings.background = background;
    const QString path = out.file(QStringLiteral("b.gif"));
    ASSERT_EQ(writeGifAnimation(store.snapshot(), settings, PictureFormat::asCaptured, path, {}), WriteResult::saved);
    const std::vector<QImage> shown = gifFramesAsViewed(out.read(QStringLiteral("b.gif")));
    ASSERT_EQ(shown.size(), 4u);

    const QRgb red = qRgb(255, 0, 0), yellow = qRgb(255, 255, 0), magenta = qRgb(255, 0, 255);
    const struct {
        int frame;
        QPoint at;
        QRgb colour;
    } cases[] = {
        {0, {19, 9}, red},
        {1, {7, 4}, yellow},
        {1, {8, 4}, background}, // beside the small frame: not the red before
        {1, {7, 5}, background},
        {1, {19, 9}, background},
        {2, {0, 0}, background}, // alpha 0 over the yellow and the red
        {2, {9, 9}, background},
        {2, {10, 0}, blendOver(halfWhite, background)},
        {2, {19, 9}, blendOver(halfWhite, background)},
        {3, {0, 0}, magenta},
        {3, {19, 9}, magenta},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown[size_t(c.frame)].pixel(c.at), c.colour)
            << "frame " << c.frame << " at " << c.at.x() << "," << c.at.y();
    for (const QImage& frame : shown)
        EXPECT_EQ(frame.size(), QSize(20, 10));
}

} // namespace
