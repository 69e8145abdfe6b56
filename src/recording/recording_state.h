// SPDX-License-Identifier: GPL-3.0-or-later
// What the recording subsystem keeps while the program runs.
#pragma once

#include <functional>

// What the main timer is doing.
enum class RecorderState { idle = 0, recording = 1, playing = 2, oneShot = 3 };

struct RecordingGlobals {
    RecorderState recorderState = RecorderState::idle;
    int frameFormat = 0; // picture format recorded frames are stored in (0: as captured)
    // Starts or stops a recording (the save command stops a running one through it).
    std::function<void()> toggleRecording;
};
