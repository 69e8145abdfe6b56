// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_marks.h"
#include "export/picture_files.h"
#include "support/fake_frame_list.h"
#include "support/fakes.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QByteArray pictureOf(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return encodePng(image);
}

struct PictureFiles : ::testing::Test {
    CoreState core;
    TempFolder folder;
    TempFolder storeFolder;
    FakePrompts* prompts = nullptr;
    FakeFileDialogs* dialogs = nullptr;
    FakeFrameList view;
    QString chosen;
    int chooserRuns = 0;
    PictureFilesContext context{core, core, view, QSize(672, 435), 0x00FF00, {}};
    QString startFolder = QDir::currentPath();

    void SetUp() override
    {
        auto p = std::make_unique<FakePrompts>();
        prompts = p.get();
        core.prompts = std::move(p);
        auto d = std::make_unique<FakeFileDialogs>();
        dialogs = d.get();
        core.fileDialogs = std::move(d);
        core.commonDialog = std::make_unique<CommonDialog>(*core.fileDialogs);
        ASSERT_TRUE(core.frameStore.create(storeFolder.path()));
        core.frameStore.setDelayTextSource([] { return QStringLiteral("70"); });
        context.choosePictures = [this] {
            ++chooserRuns;
            return chosen;
        };
    }
    void TearDown() override
    {
        core.frameStore.closeAndDelete();
        QDir::setCurrent(startFolder);
    }
    void frames(int n)
    {
        for (int i = 1; i <= n; ++i)
            ASSERT_TRUE(core.frameStore.addFrame(pictureOf(4, 4, qRgb(i, 0, 0)), 0, false, 100));
        refreshFrameMarks(core.frameStore, view, true);
    }
    QRgb frameColour(int n)
    {
        const auto bytes = core.frameStore.readFramePicture(n);
        const auto image = bytes ? decodePicture(*bytes) : std::nullopt;
        return image ? image->pixel(0, 0) & 0xFFFFFF : 0xFFFFFFFF;
    }
};

TEST_F(PictureFiles, FitShrinksToTheBoardAndNeverEnlarges)
{
    struct Case {
        int w, h;
        int fittedW, fittedH;
    };
    const Case cases[] = {
        {1344, 600, 672, 300}, {300, 870, 150, 435},
        {200, 100, 200, 100},  {600, 500, 522, 435}, // wide but too high: the height sets the scale
        {672, 435, 672, 435},  {5000, 1, 672, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const QByteArray fitted = fitPictureToBoard(pictureOf(c.w, c.h, qRgb(200, 0, 0)), QSize(672, 435), 0x00FF00);
        const std::optional<QImage> image = decodePicture(fitted);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(672, 435));
        EXPECT_EQ(fitted.left(2), "BM");
        EXPECT_EQ(image->pixel(c.fittedW - 1, c.fittedH - 1) & 0xFFFFFF, 0xC80000u);
        if (c.fittedW < 672) {
            EXPECT_EQ(image->pixel(c.fittedW, 0) & 0xFFFFFF, 0x00FF00u); // background 0x00BBGGRR
        }
        if (c.fittedH < 435) {
            EXPECT_EQ(image->pixel(0, c.fittedH) & 0xFFFFFF, 0x00FF00u);
        }
    }
    EXPECT_TRUE(fitPictureToBoard("not a picture", QSize(672, 435), 0).isEmpty());
}

TEST_F(PictureFiles, TheNameEndingChoosesTheEncoding)
{
    const QByteArray bmp = encodeBmp(QImage(3, 3, QImage::Format_RGB32));
    struct Case {
        const char* name;
        int format;
        const char* magic;
    };
    const Case cases[] = {
        {"a.JPG", 2, "\xFF\xD8"}, {"a.gif", 3, "GIF8"}, {"a.tiff", 4, "II"}, {"a.png", 5, "\x89PNG"},
        {"a.bmp", 0, "BM"},       {"a.jpeg", 0, "BM"},  {"noext", 0, "BM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pictureFormatForName(QString::fromUtf8(c.name)), c.format) << c.name;
        EXPECT_TRUE(encodeForName(bmp, QString::fromUtf8(c.name)).startsWith(c.magic)) << c.name;
    }
    // A picture that cannot be converted is written as it is.
    EXPECT_EQ(encodeForName("junk", "a.png"), "junk");
}

TEST_F(PictureFiles, InsertingPutsTheFilesBeforeTheSelectedFrame)
{
    frames(10);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(folder.write(QStringLiteral("p%1.png").arg(i), pictureOf(5, 5, qRgb(50 + i, 0, 0))));
    chosen = folder.file("p0.png") + ";" + folder.file("p1.png") + ";" + folder.file("p2.png");
    view.current = 4;
    insertPictureFiles(context);
    ASSERT_TRUE(waitForJobs(core.jobs));
    ASSERT_EQ(core.frameStore.count(), 13);
    EXPECT_EQ(frameColour(5), qRgb(50, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(frameColour(7), qRgb(52, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(frameColour(8), qRgb(5, 0, 0) & 0xFFFFFF); // the old frame 5
    EXPECT_EQ(view.shown.back(), 7);
    EXPECT_EQ(view.rowCount(), 13);
    EXPECT_EQ(view.current, 4);
    EXPECT_EQ(core.frameStore.frame(6).delayMs, 70);
    EXPECT_EQ(QDir::currentPath(), QDir(folder.path()).canonicalPath());
    // The file's own bytes, unchanged without fit.
    EXPECT_EQ(*core.frameStore.readFramePicture(6), folder.read("p1.png"));
    EXPECT_EQ(prompts->texts(), QStringList{"是否自动高整图片大小？"});
}

TEST_F(PictureFiles, AppendingFitsAndSkipsWhatIsNotAPicture)
{
    frames(10);
    ASSERT_TRUE(folder.write("big.png", pictureOf(1344, 600, qRgb(9, 9, 9))));
    ASSERT_TRUE(folder.write("notes.png", "just text"));
    ASSERT_TRUE(folder.write("small.gif", encodeGif(QImage(20, 10, QImage::Format_RGB32))));
    chosen = folder.file("big.png") + ";" + folder.file("notes.png") + ";" + folder.file("small.gif") + ";"
             + folder.file("gone.png");
    prompts->yesNoAnswers = {true};
    appendPictureFiles(context);
    ASSERT_TRUE(waitForJobs(core.jobs));
    ASSERT_EQ(core.frameStore.count(), 12);
    for (int n : {11, 12})
        EXPECT_EQ(decodePicture(*core.frameStore.readFramePicture(n))->size(), QSize(672, 435));
    EXPECT_EQ(view.shown.back(), 12);
    ASSERT_EQ(prompts->shown.size(), 2u);
    EXPECT_TRUE(prompts->shown[1].text.contains("notes.png"));
    EXPECT_TRUE(prompts->shown[1].text.contains("gone.png"));
    EXPECT_FALSE(prompts->shown[1].text.contains("big.png"));
}

// A picture becomes a frame only when it decodes to its end: a PNG cut short, a text file
// and an empty .bmp give no frame, fitted or not, and are named in the one message after
// the pictures that did go in.
TEST_F(PictureFiles, OnlyPicturesThatDecodeWholeBecomeFrames)
{
    QImage stripes(24, 16, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, random.generate() | 0xFF000000u);
    const QByteArray png = encodePng(stripes);
    ASSERT_GT(png.size(), 400); // the pixel data is cut, not only the header's end
    const QByteArray bmp = encodeBmp(stripes);
    ASSERT_TRUE(folder.write("good.png", png));
    ASSERT_TRUE(folder.write("cut.png", png.left(png.size() * 56 / 100)));
    ASSERT_TRUE(folder.write("notes.txt", "just text"));
    ASSERT_TRUE(folder.write("empty.bmp", QByteArray()));
    ASSERT_TRUE(folder.write("cut.bmp", bmp.left(bmp.size() - 100)));
    ASSERT_TRUE(folder.write("good.bmp", bmp));
    const QStringList names = {"good.png", "cut.png", "notes.txt", "empty.bmp", "cut.bmp", "good.bmp"};
    const QStringList refused = {"cut.png", "notes.txt", "empty.bmp", "cut.bmp"};
    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit ? "fitted" : "as they are");
        core.frameStore.clearFrameStore();
        view.removeAllRows();
        prompts->shown.clear();
        prompts->yesNoAnswers = {fit};
        QStringList paths;
        for (const QString& name : names)
            paths << folder.file(name);
        chosen = paths.join(';');
        appendPictureFiles(context);
        ASSERT_TRUE(waitForJobs(core.jobs));
        ASSERT_EQ(core.frameStore.count(), 2);
        EXPECT_EQ(view.rowCount(), 2);
        for (int n : {1, 2}) {
            const std::optional<QImage> frame = decodePicture(*core.frameStore.readFramePicture(n));
            ASSERT_TRUE(frame) << n;
            EXPECT_EQ(frame->pixel(23, 15) & 0xFFFFFF, stripes.pixel(23, 15) & 0xFFFFFF) << n;
        }
        if (!fit) {
            EXPECT_EQ(*core.frameStore.readFramePicture(1), png);
            EXPECT_EQ(*core.frameStore.readFramePicture(2), bmp);
        }
        ASSERT_EQ(prompts->shown.size(), 2u) << prompts->texts().join(" | ").toStdString();
        const QString told = prompts->shown[1].text;
        EXPECT_TRUE(told.startsWith("以下文件不是可读的图片，未加入：")) << told.toStdString();
        for (const QString& name : names)
            EXPECT_EQ(told.contains(QDir::toNativeSeparators(folder.file(name))), refused.contains(name))
                << name.toStdString();
    }
}

// Adding pictures is a job: 进度条1 counts the files from the first one, frame commands
// wait meanwhile, and a stop keeps the pictures added until then, each whole, in the chosen
// order and with its row, before the selected frame or at the end; no message after a stop.
TEST_F(PictureFiles, AddingPicturesIsAJobThatCountsAndStops)
{
    // Noise, so that a few of them fill a batch of frames going in.
    constexpr int kFiles = 40;
    QStringList paths;
    QRandomGenerator random(46);
    for (int i = 0; i < kFiles; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, random.generate() | 0xFF000000u);
        const QString name = QStringLiteral("p%1.png").arg(i);
        ASSERT_TRUE(folder.write(name, encodePng(image)));
        paths << folder.file(name);
    }
    chosen = paths.join(';');
    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "inserted" : "appended");
        core.frameStore.clearFrameStore();
        view.removeAllRows();
        view.shown.clear();
        frames(3);
        view.current = insert ? 1 : -1; // before frame 2
        const int first = insert ? 2 : 4;
        std::vector<std::pair<qint64, qint64>> progress;
        core.jobs.setProgressSink([&](qint64 value, qint64 maximum) { progress.emplace_back(value, maximum); });
        // Stopped once the first pictures went in.
        bool refused = false;
        view.rowAppended = [&](int) {
            if (!refused) {
                refused = framesBusyFor(core);
                core.jobs.stop();
            }
        };
        if (insert)
            insertPictureFiles(context);
        else
            appendPictureFiles(context);
        ASSERT_TRUE(waitForJobs(core.jobs));
        view.rowAppended = nullptr;
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front(), std::make_pair(qint64(0), qint64(kFiles)));
        EXPECT_TRUE(refused) << "a frame command did not wait for the job";
        EXPECT_EQ(prompts->texts(), QStringList{"是否自动高整图片大小？"});
        prompts->shown.clear();
        const int added = core.frameStore.count() - 3;
        EXPECT_GT(added, 0);
        EXPECT_LT(added, kFiles) << "the stop came too late";
        EXPECT_EQ(view.rowCount(), core.frameStore.count());
        for (int i = 0; i < added; ++i)
            EXPECT_EQ(*core.frameStore.readFramePicture(first + i), folder.read(QStringLiteral("p%1.png").arg(i))) << i;
        // The frames that were there keep their order around the new ones.
        EXPECT_EQ(frameColour(1), qRgb(1, 0, 0) & 0xFFFFFF);
        EXPECT_EQ(frameColour(insert ? first + added : 2), qRgb(2, 0, 0) & 0xFFFFFF);
        ASSERT_FALSE(view.shown.empty());
        EXPECT_EQ(view.shown.back(), first + added - 1);
        for (int row = 0; row < view.rowCount(); ++row)
            EXPECT_EQ(view.rows[size_t(row)].number, QString::number(row + 1));
        EXPECT_EQ(core.frameStore.fileLength().value_or(-1), core.frameStore.usedEnd())
            << "blocks no frame took were left in the store";
    }
}

TEST_F(PictureFiles, AddingAsksForARowAndEndsQuietlyWhenCancelled)
{
    frames(2);
    insertPictureFiles(context);
    EXPECT_EQ(prompts->texts(), QStringList{"请在帧列表框选择插入位置"});
    EXPECT_EQ(chooserRuns, 0);
    chosen.clear();
    appendPictureFiles(context);
    EXPECT_EQ(chooserRuns, 1);
    EXPECT_EQ(core.frameStore.count(), 2);
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(PictureFiles, SavingAllFramesWritesNumberedFiles)
{
    frames(12);
    dialogs->answers = {folder.file("a.gif")};
    saveAllFrames(context);
    ASSERT_TRUE(waitForJobs(core.jobs));
    for (int i = 1; i <= 12; ++i) {
        const QByteArray bytes = folder.read(QStringLiteral("a%1.gif").arg(i));
        ASSERT_TRUE(bytes.startsWith("GIF8")) << i;
        EXPECT_EQ(decodePicture(bytes)->pixel(0, 0) & 0xFFFFFF, qRgb(i, 0, 0) & 0xFFFFFF) << i;
    }
    EXPECT_FALSE(QFile::exists(folder.file("a13.gif")));
    EXPECT_FALSE(QFile::exists(folder.file("a.gif")));

    // A name without "." gets the numbers at its end.
    dialogs->answers = {folder.file("plain")};
    saveAllFrames(context);
    ASSERT_TRUE(waitForJobs(core.jobs));
    EXPECT_TRUE(folder.read("plain12").startsWith("\x89PNG"));
}

TEST_F(PictureFiles, SavingTheFrameOrTheBoardAsksFirstAndReportsFailure)
{
    saveAllFrames(context);
    ASSERT_TRUE(waitForJobs(core.jobs));
    EXPECT_EQ(prompts->texts(), QStringList{"没有可保存的帧"});
    frames(3);
    saveCurrentFrame(context);
    ASSERT_TRUE(waitForJobs(core.jobs));
    EXPECT_EQ(prompts->texts().last(), "请选择要保存的帧");
    EXPECT_TRUE(dialogs->requests.empty());

    view.current = 1;
    dialogs->answers = {folder.file("f.JPG")};
    saveCurrentFrame(context);
    ASSERT_TRUE(waitForJobs(core.jobs));
    EXPECT_TRUE(folder.read("f.JPG").startsWith("\xFF\xD8"));
    EXPECT_EQ(dialogs->requests.back().defaultExtension, "bmp");
    EXPECT_TRUE(dialogs->requests.back().save);

    view.board = encodeBmp(QImage(6, 6, QImage::Format_RGB32));
    dialogs->answers = {folder.file("board.bmp")};
    savePicture(context);
    ASSERT_TRUE(waitForJobs(core.jobs));
    EXPECT_EQ(folder.read("board.bmp"), view.board);

    // A folder that cannot take the file: the user hears of it and nothing is left.
    const qsizetype before = prompts->shown.size();
    dialogs->answers = {folder.file("no-such-folder/x.png")};
    savePicture(context);
    ASSERT_TRUE(waitForJobs(core.jobs));
    ASSERT_EQ(prompts->shown.size(), size_t(before + 1));
    EXPECT_EQ(prompts->shown.back().text,
              "保存失败：" + QDir::toNativeSeparators(folder.file("no-such-folder/x.png")) + "\n文件夹不存在");
    EXPECT_FALSE(QFile::exists(folder.file("no-such-folder")));

    // A frame whose picture is cut short is not written as it lies: one message names it.
    QImage cut(6, 6, QImage::Format_RGB32);
    cut.fill(qRgb(7, 8, 9));
    const QByteArray png = encodePng(cut);
    ASSERT_TRUE(core.frameStore.addFrame(png.left(png.size() - 20), 0, false, 100));
    view.current = 3;
    dialogs->answers = {folder.file("cut.bmp")};
    saveCurrentFrame(context);
    ASSERT_TRUE(waitForJobs(core.jobs));
    ASSERT_EQ(prompts->shown.size(), size_t(before + 2));
    EXPECT_EQ(prompts->shown.back().text,
              "保存失败：" + QDir::toNativeSeparators(folder.file("cut.bmp")) + "\n第 4 帧无法读取或解码");
    EXPECT_FALSE(QFile::exists(folder.file("cut.bmp")));
}

// Saving every frame is a job: 进度条1 counts from the first file, and a stop leaves the
// files written until then whole and nothing of the others, without a message.
TEST_F(PictureFiles, SavingAllFramesCountsAndAStopLeavesOnlyWholeFiles)
{
    // The stop is asked for at the first progress the window is shown between empty and
    // full. A loaded machine may let the worker write every file (or none) before that
    // reaches it: the series is saved again, with more frames, until the stop landed in it.
    bool stoppedMidway = false;
    for (int attempt = 1, more = 150; attempt <= 4 && !stoppedMidway; ++attempt, more *= 2) {
        SCOPED_TRACE(attempt);
        frames(more);
        const int kFrames = core.frameStore.count();
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(folder.file(name)));
        std::vector<std::pair<qint64, qint64>> progress;
        core.jobs.setProgressSink([&](qint64 value, qint64 maximum) {
            progress.emplace_back(value, maximum);
            if (value > 0 && value < maximum)
                core.jobs.stop();
        });
        dialogs->answers = {folder.file("a.gif")};
        saveAllFrames(context);
        ASSERT_TRUE(waitForJobs(core.jobs));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front(), std::make_pair(qint64(0), qint64(2 * kFrames)));
        EXPECT_TRUE(prompts->shown.empty()) << prompts->texts().join(" | ").toStdString();
        const QStringList written = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        const int count = int(written.size());
        if (count == 0 || count == kFrames)
            continue; // the stop came before the first file or after the last
        stoppedMidway = true;
        for (int i = 1; i <= count; ++i) {
            const QByteArray bytes = folder.read(QStringLiteral("a%1.gif").arg(i));
            ASSERT_TRUE(decodePicture(bytes).has_value()) << i;
            EXPECT_EQ(decodePicture(bytes)->pixel(0, 0) & 0xFFFFFF, qRgb(i, 0, 0) & 0xFFFFFF) << i;
        }
    }
    EXPECT_TRUE(stoppedMidway) << "every stop came before the first file or after the last";
    core.jobs.setProgressSink({});
}

// A file that cannot be written ends the series with one message naming it and the
// reason: the files before it stay whole, it and the ones after are not there.
TEST_F(PictureFiles, AFailedWriteEndsTheSeriesWithOneMessage)
{
    frames(3);
    QImage noise(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y * 31) % 253, (x ^ y) & 255));
    ASSERT_TRUE(core.frameStore.addFrame(encodePng(noise), 0, false, 100));
    ASSERT_GT(core.frameStore.frame(4).length, 64 * 1024);
    ASSERT_TRUE(core.frameStore.addFrame(pictureOf(4, 4, qRgb(5, 0, 0)), 0, false, 100));
    dialogs->answers = {folder.file("a.bmp")};
    {
        const FileSizeLimit disk(64 * 1024);
        saveAllFrames(context);
        ASSERT_TRUE(waitForJobs(core.jobs));
    }
    ASSERT_EQ(prompts->shown.size(), 1u) << prompts->texts().join(" | ").toStdString();
    EXPECT_TRUE(prompts->shown[0].text.startsWith("保存失败：")) << prompts->shown[0].text.toStdString();
    EXPECT_TRUE(prompts->shown[0].text.contains("a4.bmp"));
    EXPECT_TRUE(prompts->shown[0].text.endsWith("\n文件超出了磁盘或系统允许的大小"))
        << prompts->shown[0].text.toStdString();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(folder.read(QStringLiteral("a%1.bmp").arg(i)), *core.frameStore.readFramePicture(i)) << i;
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a1.bmp", "a2.bmp", "a3.bmp"}));
}

} // namespace
