// SPDX-License-Identifier: GPL-3.0-or-later
// Playback on the main timer: each frame for its own delay, the end, looping.
#include "recording/capture.h"
#include "recording/recorder.h"
#include "recording/recording_fixture.h"
#include "app/status_parts.h"

#include "platform/picture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

namespace {

struct Playback : RecordingFixture {
    const QRgb colours[3] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    void SetUp() override
    {
        RecordingFixture::SetUp();
        const int delays[] = {100, 0, 200};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(store().addFrame(encodeBmp(solidPicture(20, 10, colours[i])), 0, false, delays[i]));
        store().frame(2).delayMs = 0; // a delay of 0 as a loaded animation may hold
    }
    QRgb boardPixel() { return state->board.mainBoard.image().pixel(3, 3) & 0xffffff; }
};

TEST_F(Playback, EachFrameStaysForItsDelayThenPlaybackEnds)
{
    togglePlayback(window->recordingHost());
    EXPECT_EQ(rec().recorderState, RecorderState::playing);
    EXPECT_EQ(panel().playButton()->text(), QStringLiteral("停止(&B)"));
    EXPECT_EQ(window->recordTimer()->interval(), 1);
    const int expected[] = {100, 1, 200};
    for (int i = 0; i < 3; ++i) {
        recordingTick(window->recordingHost());
        EXPECT_EQ(window->recordTimer()->interval(), expected[i]) << "frame " << i + 1;
        EXPECT_EQ(boardPixel(), colours[i] & 0xffffff);
        EXPECT_EQ(statusPartText(*window, 1), QStringLiteral("第%1帧").arg(i + 1));
    }
    recordingTick(window->recordingHost());
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    EXPECT_FALSE(window->recordTimer()->isActive());
    EXPECT_EQ(panel().playButton()->text(), QStringLiteral("播放(&B)"));
}

TEST_F(Playback, LoopingStartsAgainAfterOneMillisecond)
{
    panel().loopCheck()->setChecked(true);
    togglePlayback(window->recordingHost());
    for (int i = 0; i < 4; ++i)
        recordingTick(window->recordingHost());
    EXPECT_EQ(rec().recorderState, RecorderState::playing);
    EXPECT_EQ(rec().frameCounter, 1);
    EXPECT_EQ(window->recordTimer()->interval(), 1);
    recordingTick(window->recordingHost());
    EXPECT_EQ(boardPixel(), colours[0] & 0xffffff);
}

TEST_F(Playback, StopByButtonAndTheScreenshotWorksAgain)
{
    togglePlayback(window->recordingHost());
    recordingTick(window->recordingHost());
    panel().playButton()->click();
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    EXPECT_FALSE(window->recordTimer()->isActive());
    EXPECT_EQ(rec().frameCounter, 0);
    source->screens = {solidPicture(20, 10, qRgb(9, 9, 9))};
    captureToFrame(window->recordingHost());
    EXPECT_EQ(store().count(), 4);
}

TEST_F(Playback, RecordingStopsPlaybackAndPlaybackStopsRecording)
{
    source->screens = {solidPicture(20, 10, qRgb(9, 9, 9))};
    togglePlayback(window->recordingHost());
    toggleRecording(window->recordingHost());
    EXPECT_EQ(panel().playButton()->text(), QStringLiteral("播放(&B)"));
    EXPECT_EQ(rec().recorderState, RecorderState::recording);
    recordingTick(window->recordingHost());
    togglePlayback(window->recordingHost());
    EXPECT_EQ(panel().recordButton()->text(), QStringLiteral("录制(&L)"));
    EXPECT_EQ(rec().recorderState, RecorderState::playing);
    EXPECT_EQ(store().count(), 1);
}

TEST_F(Playback, NothingToPlayIsSaid)
{
    store().clearFrameStore();
    togglePlayback(window->recordingHost());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("没有可播放的动画")});
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
}

} // namespace
