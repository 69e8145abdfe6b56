// SPDX-License-Identifier: GPL-3.0-or-later
// What recording, playback and the capture sources need of the program around them:
// the state they work on, the timers 时钟_录制 and 时钟_找句柄, the recording panel's
// current choices, the status bar, the main window's minimise and restore, and the frame
// list. The recorder's state in RecordingState is the only truth: the host shows it
// (captions, check marks) when told to, and nothing reads it back from the screen.
#pragma once

#include "board/host_base.h"
#include "platform/x11_screen.h"

#include <QString>
#include <vector>

struct RecordingState;

class RecordingHost : public HostBase {
public:
    // The frames recorded and their format; the shapes drawn over them.
    using HostBase::boardDocument;
    using HostBase::canvases;
    using HostBase::frames;
    using HostBase::services;
    virtual RecordingState& recording() = 0;

    // 时钟_录制: runs with the interval until stopped (a stopped timer has interval 0).
    virtual void startTimer(int intervalMs) = 0;
    virtual void stopTimer() = 0;
    virtual int timerInterval() const = 0;
    // 时钟_找句柄, the 200 ms poll for the window to capture.
    virtual void startWindowPicking() = 0;
    virtual void stopWindowPicking() = 0;
    virtual bool windowPicking() const = 0;

    // The recording panel's choices, read when they are needed.
    virtual QString rateText() const = 0;       // 组合框_秒帧
    virtual QString frameLimitText() const = 0; // 组合框_帧数
    virtual QString sizeLimitText() const = 0;  // 限大小
    virtual int frameFormatIndex() const = 0;   // 录制格式框
    virtual bool recordCursor() const = 0;      // 选择框_记光标
    virtual bool recordSound() const = 0;       // 选择框_录音
    virtual bool loopPlayback() const = 0;      // 选择框_循环

    // Parts 0, 1 and 2 of the main window's status bar 状态条1.
    virtual void setStatusPart(int part, const QString& text) = 0;
    // Tells the user something about the recording under way without stopping it (no
    // modal box): where the window sits in the tray, in a note from the tray icon.
    virtual void showRecordingNotice(const QString& text) = 0;
    // The recorder's state, pause and capture source changed: captions and check marks follow.
    virtual void showRecorderState() = 0;
    // 录制/录制时最小化's check mark follows RecordingState::minimiseWhileRecording.
    virtual void showMinimiseWhileRecording() = 0;

    // The main window. Minimising returns the program's windows it asked to leave the
    // screen (the main window and the panels shown with it); the window manager takes
    // them away a moment later.
    virtual std::vector<ScreenWindow> minimiseToTray() = 0;
    // The windows sent away are off the screen and the recording's first picture is
    // taken: a main window that left the screen to be minimised now shows minimised.
    virtual void settleMinimised() = 0;
    virtual void restoreFromTray() = 0;
    virtual bool windowMinimised() const = 0;
    virtual bool windowVisible() const = 0;
    virtual ScreenWindow ownWindow() const = 0; // 0 while it has none

    // The frame list: new marks with every row rewritten; the first row made current
    // with its frame shown under the shapes.
    virtual void refreshFrameRows() = 0;
    virtual void showFirstFrame() = 0;

protected:
    using HostBase::HostBase;
};
