// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting every frame to a band, as a job.
#include "board/board_fixture.h"
#include "board/frame_crop.h"
#include "board/frame_display.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_marks.h"
#include "platform/digest.h"
#include "support/fake_frame_list.h"
#include "support/fakes.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

// A picture whose pixel (x, y) is (x, y, seed): every pixel tells where it came from.
QImage coordinates(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x, y, seed));
    return image;
}

struct FrameCrop : SmallBoard {
    TempFolder folder;
    CoreState core;
    FrameStore& store = core.frameStore;
    FakePrompts* prompts = nullptr;
    FakeFrameList rows;
    int refreshed = 0;
    std::vector<std::pair<qint64, qint64>> progress; // (value, maximum) as the bar got them

    void SetUp() override
    {
        SmallBoard::SetUp();
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        core.prompts = std::move(fake);
        ASSERT_TRUE(store.create(folder.path()));
        store.setRefreshHook([this] {
            ++refreshed;
            refreshFrameMarks(store, rows, true);
        });
        core.jobs.setProgressSink([this](qint64 value, qint64 maximum) { progress.emplace_back(value, maximum); });
        ASSERT_TRUE(store.addFrame(encodeBmp(coordinates(200, 100, 1)), 0, false, 10));
        ASSERT_TRUE(store.addFrame(encodePng(coordinates(60, 40, 2)), 0, false, 20)); // smaller than the band reaches
        ASSERT_TRUE(store.addFrame(encodeJpeg(coordinates(200, 100, 3), 100), 0, false, 30));
        refreshFrameMarks(store, rows, true);
    }
    void TearDown() override { core.jobs.stopAndWait(); }

    // Frames enough that cutting them takes a while.
    void manyFrames(int count)
    {
        const QImage base = coordinates(320, 240, 9);
        for (int i = 0; i < count; ++i) {
            QImage picture = base;
            picture.setPixel(0, 0, qRgb(i, 0, 0));
            ASSERT_TRUE(store.addFrame(encodeBmp(picture), 0, false, 40));
        }
        refreshFrameMarks(store, rows, true);
    }
    bool crop(const Rect& band)
    {
        return startFrameCrop(core, core, board.document, board.canvases, band, kGreen) && waitForJobs(core.jobs);
    }
    QImage frame(int n)
    {
        const std::optional<QByteArray> bytes = store.readFramePicture(n);
        return bytes ? decodePicture(*bytes).value_or(QImage()) : QImage();
    }
    std::vector<QByteArray> pictures()
    {
        std::vector<QByteArray> out;
        for (int n = 1; n <= store.count(); ++n)
            out.push_back(store.readFramePicture(n).value_or(QByteArray("<unreadable>")));
        return out;
    }
    // The rows show the store's frames, one each, with their delays and marks.
    void expectRowsMatchTheStore()
    {
        ASSERT_EQ(rows.rowCount(), store.count());
        for (int n = 1; n <= store.count(); ++n) {
            EXPECT_EQ(rows.rows[size_t(n - 1)].number, QString::number(n));
            EXPECT_EQ(rows.rows[size_t(n - 1)].delay, QString::number(store.frame(n).delayMs)) << n;
            EXPECT_EQ(rows.rows[size_t(n - 1)].mark, QString::number(store.frame(n).mark)) << n;
        }
    }
    QStringList filesLeft() const { return QDir(folder.path()).entryList(QDir::Files); }
};

TEST_F(FrameCrop, EveryFrameHoldsWhatLayInTheBand)
{
    ASSERT_TRUE(crop(Rect{10, 20, 110, 70}));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const QImage cut = frame(n);
        ASSERT_EQ(cut.size(), QSize(100, 50));
        if (n != 3) { // lossless frames: exact pixels
            EXPECT_EQ(cut.pixel(0, 0), qRgb(10, 20, n));
            EXPECT_EQ(cut.pixel(49, 19), qRgb(59, 39, n));
        }
        EXPECT_EQ(store.frame(n).digest, digestText(*store.readFramePicture(n)));
        EXPECT_EQ(store.frame(n).delayMs, n * 10);
    }
    EXPECT_EQ(frame(1).pixel(99, 49), qRgb(109, 69, 1));
    // Where the small frame does not reach, the board's background, not the frame before.
    EXPECT_EQ(frame(2).pixel(50, 0), toQRgb(kGreen));
    EXPECT_EQ(frame(2).pixel(0, 20), toQRgb(kGreen));
    const QRgb jpeg = frame(3).pixel(40, 25);
    EXPECT_NEAR(qRed(jpeg), 50, 4);
    EXPECT_NEAR(qGreen(jpeg), 45, 4);
    EXPECT_TRUE(prompts->shown.empty()) << "a crop that worked says nothing";
    EXPECT_EQ(refreshed, 1);
    expectRowsMatchTheStore();
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("LSzsj.lz")});
}

TEST_F(FrameCrop, AStoredFormatIsEncodedOnce)
{
    core.frameFormat = PictureFormat::jpeg;
    ASSERT_TRUE(crop(Rect{10, 20, 110, 70}));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(store.readFramePicture(n)->startsWith("\xFF\xD8")) << n;
    // The BMP frame's cut is exact, so one JPEG pass over it gives exactly these bytes;
    // a second pass (JPEG of the JPEG) would not.
    EXPECT_EQ(*store.readFramePicture(1), encodeJpeg(coordinates(200, 100, 1).copy(10, 20, 100, 50)));
}

TEST_F(FrameCrop, ShownFrameIsRebuiltFromTheCutFrame)
{
    setFrameBackgroundShape(store, board.document, board.canvases, 2);
    core.currentFrame = 2;
    ASSERT_TRUE(crop(Rect{5, 5, 25, 15}));
    settleFrameShowing(board.canvases);
    ASSERT_TRUE(isFrameBackground(board.document.shapeList.at(1)));
    EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{0, 0, 20, 10}));
    EXPECT_EQ(board.document.pictures.picture(board.document.shapeList.at(1).picture)->pixel(0, 0), qRgb(5, 5, 2));
    EXPECT_EQ(board.document.pictures.liveCount(), 1);
}

// A frame that cannot be read, or a new file that cannot be written: one message naming
// the reason, no other, and every frame as it was, the rows with them.
TEST_F(FrameCrop, AFailedReadOrWriteEndsWithOneMessageAndEveryFrameAsItWas)
{
    const struct {
        const char* name;
        std::function<void()> breakIt;
        const char* reason; // part of the one message
    } cases[] = {
        {"the disk takes no more", [] {}, std::strerror(EFBIG)},
        {"the third frame's bytes are lost",
         [this] {
             const FrameRecord& third = store.frame(3);
             ASSERT_EQ(::truncate(QFile::encodeName(store.path()).constData(), third.offset + 10), 0);
         },
         "第 3 帧无法读取"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->shown.clear();
        refreshed = 0;
        c.breakIt();
        const std::vector<FrameRecord> before = store.frameList();
        const QByteArray fileBefore = folder.read(QStringLiteral("LSzsj.lz"));
        {
            // The cut frames are 15 KB each: the second one goes past the limit.
            std::optional<FileSizeLimit> limit;
            if (std::strcmp(c.reason, std::strerror(EFBIG)) == 0)
                limit.emplace(rlim_t(20000));
            ASSERT_TRUE(startFrameCrop(core, core, board.document, board.canvases, Rect{10, 20, 110, 70}, kGreen));
            ASSERT_TRUE(waitForJobs(core.jobs));
        }
        ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join('|').toStdString();
        EXPECT_TRUE(prompts->texts()[0].startsWith(QStringLiteral("修改帧失败：")))
            << prompts->texts()[0].toStdString();
        EXPECT_TRUE(prompts->texts()[0].contains(QString::fromLocal8Bit(c.reason)))
            << prompts->texts()[0].toStdString();
        EXPECT_EQ(store.frameList(), before);
        EXPECT_EQ(folder.read(QStringLiteral("LSzsj.lz")), fileBefore);
        EXPECT_EQ(refreshed, 0);
        expectRowsMatchTheStore();
        EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("LSzsj.lz")});
        EXPECT_FALSE(core.jobs.busy());
    }
}

// Esc (the job stopped) or the window closing (stopped, waited for) part way: every frame
// as it was, the rows with them, nothing said and nothing left behind.
TEST_F(FrameCrop, StoppedPartWayEveryFrameStaysAsItWas)
{
    manyFrames(150);
    const std::vector<QByteArray> picturesBefore = pictures();
    const std::vector<FrameRecord> before = store.frameList();
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "the window closes" : "Esc");
        progress.clear();
        qint64 seen = 0;
        core.jobs.setProgressSink([&](qint64 value, qint64 maximum) {
            progress.emplace_back(value, maximum);
            if (value > 0 && seen == 0) {
                seen = value;
                if (closing)
                    core.jobs.stopAndWait();
                else
                    core.jobs.stop();
            }
        });
        ASSERT_TRUE(startFrameCrop(core, core, board.document, board.canvases, Rect{10, 20, 110, 70}, kGreen));
        ASSERT_TRUE(waitForJobs(core.jobs));
        ASSERT_GT(seen, 0);
        EXPECT_LT(seen, store.count()) << "the crop ended before it could be stopped";
        EXPECT_TRUE(prompts->shown.empty());
        EXPECT_EQ(store.frameList(), before);
        EXPECT_EQ(pictures(), picturesBefore);
        EXPECT_EQ(refreshed, 0);
        expectRowsMatchTheStore();
        EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("LSzsj.lz")});
    }
}

// The bar shows the job's size at once and counts frames as they are cut, long before the end.
TEST_F(FrameCrop, ProgressMovesFromTheFirstFrame)
{
    manyFrames(150);
    const qint64 frames = store.count();
    int refreshedWhenCounting = -1;
    core.jobs.setProgressSink([&](qint64 value, qint64 maximum) {
        progress.emplace_back(value, maximum);
        if (value > 0 && refreshedWhenCounting < 0)
            refreshedWhenCounting = refreshed;
    });
    ASSERT_TRUE(startFrameCrop(core, core, board.document, board.canvases, Rect{10, 20, 110, 70}, kGreen));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(qint64(0), frames));
    ASSERT_TRUE(waitForJobs(core.jobs));
    EXPECT_EQ(refreshedWhenCounting, 0) << "no count was drawn before the end";
    const auto counting =
        std::find_if(progress.begin(), progress.end(), [&](const auto& p) { return p.first > 0 && p.first <= frames; });
    ASSERT_NE(counting, progress.end());
    EXPECT_EQ(counting->second, frames);
    EXPECT_EQ(progress.back().first, 0);
    EXPECT_GT(progress.back().second, 0);
    EXPECT_EQ(frame(frames).size(), QSize(100, 50));
}

} // namespace
