// SPDX-License-Identifier: GPL-3.0-or-later
// What the recording subsystem keeps while the program runs.
#pragma once

#include "platform/geometry.h"
#include "platform/x11_screen.h"
#include "recording/hotkey_manager.h"
#include "recording/record_pipeline.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

// Milliseconds since some fixed point, on a clock that never goes back.
qint64 steadyClockMs();

// What the main timer is doing.
enum class RecorderState { idle = 0, recording = 1, playing = 2, oneShot = 3 };

// Where pictures are taken from: the items of 录制/录制区域.
enum class CaptureSourceKind { FullScreen, Region, Window };

// The sound recorder 录音1. Nothing starts a sound recording yet; a running recording
// pauses and resumes it when 录制声音 is checked.
struct SoundRecorder {
    bool paused = false;
    void pause() { paused = true; }
    void resume() { paused = false; }
};

// Where a recording's frames come from, fixed when it starts so that every frame has
// the size of the first: a screen rectangle, or one that keeps its place on the
// recorded window as the window moves or changes its size.
struct RecordingFrame {
    QSize size;
    QPoint offset;           // on the screen, or from the window's top-left
    ScreenWindow window = 0; // the 指定窗口 source's window
    bool operator==(const RecordingFrame&) const = default;
};

// What a recording did, for the log at its end.
struct RecordingFigures {
    qint64 pressMs = 0;         // clock reading when it was started
    qint64 firstPictureMs = -1; // clock reading at its first picture; -1 before it
    qint64 lastPictureMs = -1;  // and at its last
    int ticks = 0;              // recording ticks
    int pictures = 0;           // pictures taken
    int leftOut = 0;            // ticks that took no picture: the workers were too far behind
};

struct RecordingState {
    RecorderState recorderState = RecorderState::idle;
    bool paused = false; // a recording waits (暂停)
    CaptureSourceKind sourceKind = CaptureSourceKind::FullScreen;
    bool minimiseWhileRecording = false; // 录制/录制时最小化

    // Where pictures come from; the screen of $DISPLAY unless a test put a fake here
    // before the main window was made.
    std::shared_ptr<CaptureSource> captureSource;

    Rect recordRegion;                            // confirmed capture rectangle, screen pixels (right 0: none yet)
    ScreenWindow captureWindow = 0;               // the window the 指定窗口 source captures
    std::optional<RecordingFrame> recordingFrame; // while a recording runs
    std::optional<QSize> boardSizeAtStop;         // the size the board takes when it stops
    bool resizeOnNextCapture = false;
    bool recordBoardOnly = false; // 录本画板: no cursor, no minimising
    QImage cursorPicture;         // null until a recording with the cursor starts

    // A recording is open from its start to its stop (录制钮 reads "停止(&L)"), also while
    // paused and while a window pick holds the timer's ticks (recorderState oneShot).
    bool recordingOpen = false;
    // Playback likewise (播放钮 reads "停止(&B)").
    bool playbackOpen = false;

    // Milliseconds on a steady clock. Each recording tick counts the time since the one
    // before (or since the start or resume), so delays add up to the time recorded
    // however late the timer fires. Tests put a clock of their own here.
    std::function<qint64()> clockMs = steadyClockMs;
    qint64 lastTickMs = 0;          // clock reading at the last tick, start or resume
    qint64 unclaimedMs = 0;         // ticked time that no capture has taken yet
    bool toldFallingBehind = false; // the user was told that captures were left out
    RecordingFigures figures;

    int frameCounter = 0;      // number of the next stored frame / next frame played
    int frameLimit = 0;        // 0: none
    int sizeLimitMb = 0;       // 0: none
    QElapsedTimer recordClock; // started when a recording starts
    int captureIntervalMs = 1;
    RecordPipeline pipeline;  // draws the cursor in, compares and encodes on workers;
                              // keeps the delay pending, the last stored frame, the size
    bool tickRunning = false; // a tick is under way (a message box inside it lets the timer fire)

    bool minimisedForRecording = false; // the start of the recording hid the main window
    // The program's windows the start of the recording sent away, watched until the
    // window manager has taken them off the screen: the first picture waits for that.
    std::vector<ScreenWindow> windowsLeaving;
    qint64 windowsLeavingSinceMs = 0;
    std::unique_ptr<QTimer> windowsLeavingPoll; // made at the first wait
    SoundRecorder soundRecorder;                // 录音1

    QPointer<QWidget> regionOverlay; // the open region overlay, if any

    // The system-wide hotkeys: made at start-up, gone at exit.
    std::unique_ptr<HotkeyManager> hotkeyManager;
};
