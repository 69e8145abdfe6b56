// SPDX-License-Identifier: GPL-3.0-or-later
// Recording and playback on the main window's timer 时钟_录制, driven by the recording
// panel's buttons, the menu 录制 and the hotkeys.
#pragma once

#include <QString>

class RecordingHost;

// Longest wait for the window manager to take the program's windows off the screen
// before a recording's first picture; a recording that waited this long goes on with them.
inline constexpr int kMostWaitForWindowsMs = 250;

// Longest capture interval; longer texts are cut to it.
inline constexpr int kMaxCaptureIntervalMs = 24 * 60 * 60 * 1000;

// The capture interval of a 组合框_秒帧 text: "n" → 1000 ÷ n ms, "n秒" → n × 1000 ms,
// truncated and kept within 1 … kMaxCaptureIntervalMs.
int readCaptureInterval(const QString& text);
// A frame or size limit text: its leading whole number, 0 (no limit) for no number or
// a negative one.
int readLimit(const QString& text);

void toggleRecording(RecordingHost& host);
void togglePause(RecordingHost& host);
void togglePlayback(RecordingHost& host);
// The tick of 时钟_录制.
void recordingTick(RecordingHost& host);
// The menu item 录制/录制时最小化.
void toggleMinimiseWhileRecording(RecordingHost& host);

// Captions that carry the state.
inline constexpr char kRecordCaption[] = "录制(&L)";
inline constexpr char kStopRecordCaption[] = "停止(&L)";
inline constexpr char kPauseCaption[] = "暂停(&T)";
inline constexpr char kResumeCaption[] = "继续(&T)";
inline constexpr char kPlayCaption[] = "播放(&B)";
inline constexpr char kStopPlayCaption[] = "停止(&B)";
