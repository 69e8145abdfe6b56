// SPDX-License-Identifier: GPL-3.0-or-later
// Capture sources, the region drag and its confirmation, window picking, screenshots.
#include "recording/capture.h"
#include "board/frame_display.h"
#include "recording/recorder.h"
#include "recording/recording_fixture.h"
#include "recording/region_drag.h"
#include "recording/sources.h"
#include "support/held_job.h"

#include "board/shape.h"
#include "codec/picture.h"

#include <functional>
#include <optional>

namespace {

// A 100 × 80 screen: every pixel has its own colour.
QImage patternScreen()
{
    QImage image(100, 80, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 3, (x + y) % 256));
    return image;
}

TEST(RegionDragTest, DragsAreNormalisedAndClipped)
{
    struct Case {
        const char* name;
        QPoint from, to;
        std::optional<QRect> region;
    };
    const QSize screen(100, 80);
    const Case cases[] = {
        {"rightward and down", {10, 10}, {30, 20}, QRect(10, 10, 20, 10)},
        {"leftward", {30, 10}, {10, 20}, QRect(10, 10, 20, 10)},
        {"upward", {10, 20}, {30, 10}, QRect(10, 10, 20, 10)},
        {"zero height", {10, 10}, {30, 10}, QRect(10, 10, 20, 1)},
        {"zero width", {10, 10}, {10, 30}, QRect(10, 10, 1, 20)},
        {"a click", {10, 10}, {10, 10}, std::nullopt},
        {"past the screen's edge", {90, 70}, {150, -20}, QRect(90, 0, 10, 70)},
        {"wholly off the screen", {120, 10}, {150, 20}, std::nullopt},
    };
    for (const Case& c : cases) {
        RegionDrag drag(screen);
        drag.press(c.from);
        drag.move(c.to);
        EXPECT_EQ(drag.release(c.to), c.region) << c.name;
        EXPECT_FALSE(drag.dragging());
    }
    RegionDrag idle(screen);
    EXPECT_EQ(idle.release({5, 5}), std::nullopt) << "release without a press";
}

struct Sources : RecordingFixture {
    QImage screen = patternScreen();
    void SetUp() override
    {
        RecordingFixture::SetUp();
        source->screens = {screen};
    }
    // The source is chosen and is the one the host was last told to check (全屏 until
    // anything was shown).
    ::testing::AssertionResult showsSource(CaptureSourceKind kind)
    {
        const CaptureSourceKind shown = host.shown.empty() ? CaptureSourceKind::FullScreen : host.shown.back().source;
        if (rec().sourceKind == kind && shown == kind)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "chosen " << int(rec().sourceKind) << ", shown " << int(shown);
    }
};

TEST_F(Sources, RegionSourceIsRefusedUntilARegionIsConfirmed)
{
    selectRegionSource(host);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请先圈选录制区域再选择此项")});
    EXPECT_EQ(prompts->shown.at(0).title, QStringLiteral("提示："));
    EXPECT_TRUE(showsSource(CaptureSourceKind::FullScreen));

    prompts->yesNoCancelAnswers = {PromptAnswer::Yes};
    EXPECT_EQ(confirmRegion(host, QRect(10, 5, 30, 20), screen), RegionAnswer::Taken);
    EXPECT_TRUE(showsSource(CaptureSourceKind::Region));
    selectWindowSource(host);
    EXPECT_TRUE(showsSource(CaptureSourceKind::Window));
    selectFullScreenSource(host);
    EXPECT_TRUE(showsSource(CaptureSourceKind::FullScreen));
}

TEST_F(Sources, ConfirmedRegionIsShownOnTheBoardAtItsSize)
{
    prompts->yesNoCancelAnswers = {PromptAnswer::Yes};
    ASSERT_EQ(confirmRegion(host, QRect(10, 5, 30, 20), screen), RegionAnswer::Taken);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("确定以圈选的区域为截图区域吗？")});
    EXPECT_EQ(rec().recordRegion, (Rect{10, 5, 40, 25}));
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    EXPECT_EQ(board().canvases.mainBoard.size(), QSize(30, 20));
    EXPECT_EQ(board().canvases.mainBoard.image().pixel(0, 0), screen.pixel(10, 5));
    EXPECT_EQ(board().canvases.mainBoard.image().pixel(29, 19), screen.pixel(39, 24));
    EXPECT_EQ(store().count(), 0); // shown, not stored

    // The region source captures exactly that rectangle.
    captureToFrame(host);
    ASSERT_EQ(store().count(), 1);
    const QImage frame = *decodePicture(*store().readFramePicture(1));
    EXPECT_EQ(frame.convertToFormat(QImage::Format_RGB32), screen.copy(10, 5, 30, 20));
}

TEST_F(Sources, NoAndCancelLeaveTheRegionAsItWas)
{
    prompts->yesNoCancelAnswers = {PromptAnswer::Yes};
    ASSERT_EQ(confirmRegion(host, QRect(10, 5, 30, 20), screen), RegionAnswer::Taken);
    selectFullScreenSource(host);
    for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Cancel}) {
        prompts->yesNoCancelAnswers = {answer};
        const RegionAnswer result = confirmRegion(host, QRect(1, 1, 5, 5), screen);
        EXPECT_EQ(result, answer == PromptAnswer::No ? RegionAnswer::DragAgain : RegionAnswer::Closed);
        EXPECT_EQ(rec().recordRegion, (Rect{10, 5, 40, 25}));
        EXPECT_TRUE(showsSource(CaptureSourceKind::FullScreen));
        EXPECT_EQ(board().canvases.mainBoard.size(), QSize(30, 20)); // the board still shows the confirmed region
    }
}

// A region confirmed or a window picked while a recording runs ends the taking of frames:
// the picture goes on the board, the ticks take nothing more, and the next press of
// 录制钮 stops the recording. A recording never mixes frames of two sources.
TEST_F(Sources, ARegionOrAPickDuringARecordingEndsItsFrames)
{
    const struct {
        const char* name;
        std::function<void()> choose;
        CaptureSourceKind kind;
        QSize boardSize;
    } cases[] = {
        {"region",
         [&] {
             prompts->yesNoCancelAnswers = {PromptAnswer::Yes};
             confirmRegion(host, QRect(10, 5, 30, 20), screen);
         },
         CaptureSourceKind::Region, QSize(30, 20)},
        {"window",
         [&] {
             source->windows[9] = QRect(0, 0, 40, 25);
             source->foreground = 9;
             toggleWindowPicking(host);
             EXPECT_EQ(rec().recorderState, RecorderState::oneShot);
             tickLate(0); // the ticks wait while the window is picked
             EXPECT_EQ(store().count(), 1);
             windowPickTick(host);
         },
         CaptureSourceKind::Window, QSize(40, 25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        selectFullScreenSource(host);
        source->screens = {screen};
        toggleRecording(host);
        tickLate(0);
        ASSERT_EQ(store().count(), 1);
        c.choose();
        EXPECT_TRUE(showsSource(c.kind));
        EXPECT_EQ(rec().recorderState, RecorderState::idle);
        EXPECT_EQ(board().canvases.mainBoard.size(), c.boardSize);
        EXPECT_TRUE(rec().recordingOpen); // 录制钮 still reads "停止(&L)"
        EXPECT_TRUE(host.timerRunning);
        source->screens = {patternScreen().mirrored()};
        tickLate(0);
        tickLate(0);
        EXPECT_EQ(store().count(), 1);
        toggleRecording(host);
        EXPECT_FALSE(rec().recordingOpen);
        EXPECT_FALSE(host.timerRunning);
        EXPECT_EQ(board().canvases.mainBoard.size(), c.boardSize); // the stop leaves it
        EXPECT_EQ(store().count(), 1);
        EXPECT_EQ(decodePicture(*store().readFramePicture(1))->size(), screen.size());
    }
}

TEST_F(Sources, PickingAWindowShowsItAndSelectsTheWindowSource)
{
    source->windows[77] = QRect(20, 10, 40, 30);
    source->titles[77] = QStringLiteral("记事本");
    toggleWindowPicking(host);
    EXPECT_TRUE(host.picking);
    EXPECT_EQ(host.status[0], QStringLiteral("请点击要录制或截图的窗口的标题"));

    windowPickTick(host); // no window in front yet: wait
    EXPECT_TRUE(host.picking);
    source->foreground = 77;
    windowPickTick(host);
    EXPECT_FALSE(host.picking);
    EXPECT_EQ(rec().captureWindow, 77u);
    EXPECT_EQ(host.status[0], QStringLiteral("记事本"));
    EXPECT_TRUE(showsSource(CaptureSourceKind::Window));
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    EXPECT_EQ(board().canvases.mainBoard.size(), QSize(40, 30));
    EXPECT_EQ(board().canvases.mainBoard.image().pixel(0, 0), screen.pixel(20, 10));
    EXPECT_EQ(store().count(), 0);
}

TEST_F(Sources, CancellingAPickChangesNothing)
{
    toggleWindowPicking(host);
    toggleWindowPicking(host);
    EXPECT_FALSE(host.picking);
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    captureToFrame(host); // screenshots still work
    EXPECT_EQ(store().count(), 1);
}

TEST_F(Sources, AClosedWindowGivesNoBoardAndNoFrame)
{
    source->windows[5] = QRect(0, 0, 10, 10);
    source->foreground = 5;
    toggleWindowPicking(host);
    windowPickTick(host);
    ASSERT_TRUE(showsSource(CaptureSourceKind::Window));
    source->windows.clear(); // the window was closed
    const QSize boardSize = board().canvases.mainBoard.size();
    captureToFrame(host);
    EXPECT_EQ(store().count(), 0);
    EXPECT_EQ(board().canvases.mainBoard.size(), boardSize);
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
}

TEST_F(Sources, AWindowThatCannotBeCapturedIsReportedAndNothingRunsEmpty)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    const Case cases[] = {
        {"none picked", [&] { rec().captureWindow = 0; }, QStringLiteral("请先选择录制窗口")},
        {"closed", [&] { rec().captureWindow = 5; }, QStringLiteral("录制窗口已关闭，请重新选择录制窗口")},
        {"minimised",
         [&] {
             rec().captureWindow = 5;
             source->windows[5] = QRect(0, 0, 10, 10);
             source->hidden = {5};
         },
         QStringLiteral("录制窗口已最小化或隐藏，请先让它显示出来")},
    };
    captureToFrame(host); // a frame from before, which a refused recording must keep
    ASSERT_EQ(store().count(), 1);
    selectWindowSource(host);
    for (const Case& c : cases) {
        source->windows.clear();
        source->hidden.clear();
        c.arrange();
        prompts->shown.clear();
        const QImage boardBefore = board().canvases.mainBoard.image();

        captureToFrame(host);
        EXPECT_EQ(prompts->texts(), QStringList{c.message}) << c.name << ": screenshot";
        EXPECT_EQ(store().count(), 1) << c.name;
        EXPECT_EQ(board().canvases.mainBoard.image(), boardBefore) << c.name;
        EXPECT_EQ(rec().recorderState, RecorderState::idle) << c.name;

        prompts->shown.clear();
        toggleRecording(host);
        EXPECT_EQ(prompts->texts(), QStringList{c.message}) << c.name << ": recording";
        EXPECT_EQ(rec().recorderState, RecorderState::idle) << c.name;
        EXPECT_FALSE(host.timerRunning) << c.name;
        EXPECT_EQ(store().count(), 1) << c.name << ": the frames there stay";
    }
}

TEST_F(Sources, ARecordedWindowThatGoesAwayEndsTheRecordingWithAMessage)
{
    for (const bool closed : {true, false}) {
        source->windows = {{5, QRect(0, 0, 30, 20)}};
        source->hidden.clear();
        rec().captureWindow = 5;
        selectWindowSource(host);
        toggleRecording(host);
        tickLate(0);
        source->screens = {patternScreen().mirrored(), screen};
        tickLate(0);
        ASSERT_EQ(store().count(), 2) << closed;
        prompts->shown.clear();

        if (closed)
            source->windows.clear();
        else
            source->hidden = {5};
        tickLate(0);
        EXPECT_EQ(rec().recorderState, RecorderState::idle) << closed;
        EXPECT_FALSE(host.timerRunning) << closed;
        EXPECT_EQ(host.lastShown().state, RecorderState::idle) << closed;
        EXPECT_EQ(prompts->texts().size(), 1) << closed;
        EXPECT_EQ(store().count(), 2) << closed << ": the recorded frames stay";
    }
}

TEST_F(Sources, ScreenshotAppendsTheUnconvertedPicture)
{
    captureToFrame(host);
    ASSERT_EQ(store().count(), 1);
    EXPECT_TRUE(store().readFramePicture(1)->startsWith("BM"));
    EXPECT_EQ(board().canvases.mainBoard.size(), screen.size());
    EXPECT_EQ(rec().frameCounter, 1);
    EXPECT_EQ(host.rows.rowCount(), 1);
    settleFrameShowing(board().canvases);
    ASSERT_FALSE(board().document.shapeList.isEmpty());
    EXPECT_TRUE(isFrameBackground(board().document.shapeList.at(1)));

    struct Refusal {
        const char* name;
        std::function<void()> arrange, undo;
    };
    std::optional<HeldJob> held;
    const Refusal refusals[] = {
        {"job", [&] { held.emplace(host.coreState.jobs); }, [&] { held.reset(); }},
        {"recording", [&] { toggleRecording(host); }, [&] { toggleRecording(host); }},
    };
    for (const Refusal& r : refusals) {
        r.arrange();
        const int before = store().count();
        captureToFrame(host);
        EXPECT_EQ(store().count(), before) << r.name;
        r.undo();
    }
}

TEST_F(Sources, NoDisplayMeansNoCapture)
{
    rec().captureSource = std::make_shared<NullCaptureSource>();
    captureToFrame(host);
    openRegionOverlay(host);
    EXPECT_EQ(store().count(), 0);
    EXPECT_FALSE(rec().regionOverlay);
}

} // namespace

namespace {

// A pick during playback stops showing frames until 播放钮 stops it.
TEST_F(Sources, APickDuringPlaybackHoldsItUntilStopped)
{
    ASSERT_TRUE(store().addFrame(encodeBmp(screen), 0, false, 100));
    togglePlayback(host);
    source->windows[9] = QRect(0, 0, 30, 20);
    source->foreground = 9;
    toggleWindowPicking(host);
    windowPickTick(host);
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    EXPECT_TRUE(rec().playbackOpen);
    EXPECT_EQ(board().canvases.mainBoard.size(), QSize(30, 20));
    togglePlayback(host);
    EXPECT_FALSE(rec().playbackOpen);
    EXPECT_FALSE(host.timerRunning);
}

} // namespace

namespace {

TEST_F(Sources, TheProgramsOwnWindowInFrontIsNotPicked)
{
    host.own = 42;
    source->windows[42] = QRect(0, 0, 30, 20);
    source->windows[43] = QRect(0, 0, 20, 10);
    source->foreground = 42;
    toggleWindowPicking(host);
    windowPickTick(host);
    EXPECT_TRUE(host.picking);
    EXPECT_EQ(rec().captureWindow, 0u);
    source->foreground = 43;
    windowPickTick(host);
    EXPECT_FALSE(host.picking);
    EXPECT_EQ(rec().captureWindow, 43u);
}

} // namespace
