// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder over a fake host, on the scripted screen of support/fake_capture_source.h.
#pragma once

#include "recording/capture.h"
#include "recording/fake_recording_host.h"
#include "recording/recorder.h"
#include "support/fake_capture_source.h"

#include <QImage>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <set>

// The recorder over a fake host: no window, the state and what the host was told.
struct RecordingFixture : ::testing::Test {
    std::shared_ptr<FakeCaptureSource> source = std::make_shared<FakeCaptureSource>();
    FakeRecordingHost host{source};
    FakePrompts* prompts = host.prompts;
    // The recorder's clock: it moves only when a test moves it.
    qint64 nowMs = 1000000;

    RecordingFixture()
    {
        host.recordingState.clockMs = [this] { return nowMs; };
    }

    RecordingState& rec() { return host.recordingState; }
    BoardState& board() { return host.boardState; }
    FrameStore& store() { return host.coreState.frameStore; }
    // One tick of 时钟_录制 that came `lateMs` after its time, and the workers' results
    // arriving before the next one, as they do when the event loop runs.
    void tickLate(qint64 lateMs)
    {
        nowMs += host.interval + lateMs;
        recordingTick(host);
        rec().pipeline.waitAll();
        storeFinishedRecordedFrames(host);
    }
    // The workers' results arriving, as they do when the event loop runs.
    void settle()
    {
        rec().pipeline.waitAll();
        storeFinishedRecordedFrames(host);
    }
    // What the host was last told to show, as the recorder's state now is.
    FakeRecordingHost::Shown shownNow() { return {rec().recorderState, rec().paused, rec().sourceKind}; }
};
