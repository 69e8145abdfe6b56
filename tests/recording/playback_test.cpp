// SPDX-License-Identifier: GPL-3.0-or-later
// Playback on the main timer: each frame for its own delay, the end, looping.
#include "recording/capture.h"
#include "recording/recorder.h"
#include "recording/recording_fixture.h"

#include "board/frame_display.h"
#include "board/render.h"
#include "board/shape.h"
#include "codec/picture.h"

#include <functional>

namespace {

struct Playback : RecordingFixture {
    const QRgb colours[3] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    void SetUp() override
    {
        RecordingFixture::SetUp();
        const int delays[] = {100, 0, 200};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(store().addFrame(encodeBmp(solidPicture(20, 10, colours[i])), 0, false, delays[i]));
        store().changeFrame(2).delayMs = 0; // a delay of 0 as a loaded animation may hold
    }
    QRgb boardPixel() { return board().canvases.mainBoard.image().pixel(3, 3) & 0xffffff; }
};

TEST_F(Playback, EachFrameStaysForItsDelayThenPlaybackEnds)
{
    togglePlayback(host);
    EXPECT_EQ(rec().recorderState, RecorderState::playing);
    EXPECT_EQ(host.lastShown().state, RecorderState::playing);
    EXPECT_EQ(host.interval, 1);
    const int expected[] = {100, 1, 200};
    for (int i = 0; i < 3; ++i) {
        recordingTick(host);
        EXPECT_EQ(host.interval, expected[i]) << "frame " << i + 1;
        EXPECT_EQ(boardPixel(), colours[i] & 0xffffff);
        EXPECT_EQ(host.status[1], QStringLiteral("第%1帧").arg(i + 1));
    }
    recordingTick(host);
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(host.lastShown().state, RecorderState::idle);
}

TEST_F(Playback, LoopingStartsAgainAfterOneMillisecond)
{
    host.panel.loop = true;
    togglePlayback(host);
    for (int i = 0; i < 4; ++i)
        recordingTick(host);
    EXPECT_EQ(rec().recorderState, RecorderState::playing);
    EXPECT_EQ(rec().frameCounter, 1);
    EXPECT_EQ(host.interval, 1);
    recordingTick(host);
    EXPECT_EQ(boardPixel(), colours[0] & 0xffffff);
}

TEST_F(Playback, StopAndTheScreenshotWorksAgain)
{
    togglePlayback(host);
    recordingTick(host);
    togglePlayback(host);
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    EXPECT_EQ(host.lastShown().state, RecorderState::idle);
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(rec().frameCounter, 0);
    source->screens = {solidPicture(20, 10, qRgb(9, 9, 9))};
    captureToFrame(host);
    EXPECT_EQ(store().count(), 4);
}

TEST_F(Playback, RecordingStopsPlaybackAndPlaybackStopsRecording)
{
    source->screens = {solidPicture(20, 10, qRgb(9, 9, 9))};
    togglePlayback(host);
    toggleRecording(host);
    EXPECT_EQ(host.lastShown().state, RecorderState::recording); // no longer playing
    EXPECT_EQ(rec().recorderState, RecorderState::recording);
    recordingTick(host);
    togglePlayback(host);
    EXPECT_EQ(host.lastShown().state, RecorderState::playing); // no longer recording
    EXPECT_EQ(rec().recorderState, RecorderState::playing);
    EXPECT_EQ(store().count(), 1);
}

TEST_F(Playback, TheShapesStayOverThePlayedFramesAndComeBackOverTheCurrentFrame)
{
    // Frame 1 under the shapes, a white box over it.
    setFrameBackgroundShape(store(), board().document, board().canvases, 1);
    settleFrameShowing(board().canvases);
    ShapeRecord box;
    box.kind = kKindRectangle;
    box.rect = Rect{10, 2, 18, 8};
    box.style.penType = 1;
    box.style.penWidth = 1;
    box.style.penColor = 0;
    box.style.brushType = 1;
    box.style.brushColor = 0xffffff;
    box.style.drawMode = kDrawModeCopyPen;
    board().document.addShape(box);
    redrawShapes(board().document, board().canvases);
    const QImage before = board().canvases.mainBoard.image();
    const QPoint inBox(14, 5);
    ASSERT_EQ(before.pixel(inBox) & 0xffffff, 0xffffffu);
    ASSERT_EQ(before.pixel(3, 3) & 0xffffff, colours[0] & 0xffffff);

    struct Stop {
        const char* name;
        std::function<void()> stop;
    };
    const Stop stops[] = {
        {"the last frame played", [&] { recordingTick(host); }},
        {"the stop button", [&] { togglePlayback(host); }},
        {"a recording starting", [&] { toggleRecording(host); }},
    };
    for (const Stop& s : stops) {
        togglePlayback(host);
        for (int i = 0; i < 3; ++i) {
            recordingTick(host);
            EXPECT_EQ(boardPixel(), colours[i] & 0xffffff) << s.name << ", frame " << i + 1;
            EXPECT_EQ(board().canvases.mainBoard.image().pixel(inBox) & 0xffffff, 0xffffffu)
                << s.name << ", frame " << i + 1;
        }
        s.stop();
        EXPECT_NE(rec().recorderState, RecorderState::playing) << s.name;
        EXPECT_EQ(board().canvases.mainBoard.image(), before) << s.name;
    }
}

TEST_F(Playback, NothingToPlayIsSaid)
{
    store().clearFrameStore();
    togglePlayback(host);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("没有可播放的动画")});
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
}

} // namespace
