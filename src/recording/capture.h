// SPDX-License-Identifier: GPL-3.0-or-later
// One picture of the chosen capture source: stored as a recorded frame, only shown on
// the board, or shown and appended as a frame (a screenshot).
#pragma once

#include <QImage>
#include <QPoint>
#include <optional>

class MainWindow;
struct AppState;

enum class CaptureSourceKind { FullScreen, Window, Region };

// The source whose item under 录制/录制区域 is checked (全屏, then 指定窗口, then 圈选区域).
CaptureSourceKind checkedCaptureSource(MainWindow& window);

struct Snapshot {
    QImage picture;
    QPoint origin; // screen position of the picture's top-left pixel
};
// A picture of the checked source; nothing when it could not be taken (no display,
// no window picked, the window is gone).
std::optional<Snapshot> takeSnapshot(MainWindow& window);

// Takes one picture and acts on it by the recorder state. A failed snapshot changes
// nothing (during a recording its tick time still counts towards the next frame's delay).
void capturePicture(MainWindow& window);
// The same with a picture already taken (the region overlay's frozen screen).
void capturePictureFrom(MainWindow& window, const Snapshot& shot);
// Stores the recorded picture still being encoded, if any (the end of a recording).
void finishRecordedFrames(MainWindow& window);
// The screenshot command: only when nothing runs (and no long loop is under way).
void captureToFrame(MainWindow& window);
// Draws the picture unscaled at (0, 0) on the main board.
void showPictureOnBoard(AppState& state, const QImage& picture);
