// SPDX-License-Identifier: GPL-3.0-or-later
// One picture of the chosen capture source: stored as a recorded frame, only shown on
// the board, or shown and appended as a frame (a screenshot).
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

struct WorkBoards;
class RecordingHost;
struct RecordingState;
struct RecordingFrame;

struct Snapshot {
    QImage picture;
    QPoint origin; // screen position of the picture's top-left pixel
};
// A picture of the chosen source; nothing when it could not be taken (no display,
// no window picked, the window is gone).
std::optional<Snapshot> takeSnapshot(RecordingState& rec);

// Why the 指定窗口 source can give no picture now (no window picked, the window closed,
// minimised or hidden), as the message that says so; empty when it can, or when the
// source is another one or there is no display.
QString windowSourceProblem(RecordingState& rec);
// Says the problem with the 指定窗口 source in a message. False when there is none.
bool reportWindowSourceProblem(RecordingHost& host);

// Takes one picture and acts on it by the recorder state. During a recording the picture
// goes to the workers, and the pictures they have finished are stored first; when they
// are too far behind, no picture is taken. A failed or left-out snapshot changes
// nothing (during a recording its tick time still counts towards the next frame's delay),
// except that a window source that cannot be captured is reported, and ends a recording
// (keeping its frames).
void capturePicture(RecordingHost& host);
// The same with a picture already taken (the region overlay's frozen screen).
void capturePictureFrom(RecordingHost& host, const Snapshot& shot);
// Stores the recorded pictures still being made, waiting for them (the end of a
// recording); a limit reached on the way drops those after it.
void finishRecordedFrames(RecordingHost& host);
// Stores the recorded pictures the workers have finished (when one is ready between
// ticks), with `wait` also those still being made; a limit reached or a failed store
// ends the recording.
void storeFinishedRecordedFrames(RecordingHost& host, bool wait = false);
// The screenshot command: only when nothing runs (and no long loop is under way).
void captureToFrame(RecordingHost& host);
// The size the chosen source's snapshot will have now; nothing when it cannot be known.
std::optional<QSize> snapshotSize(RecordingState& rec);
// Where a recording of the chosen source would take its frames from now; nothing when
// it cannot be known.
std::optional<RecordingFrame> recordingFrameOf(RecordingState& rec);
// Makes the memory for the chosen source's snapshots ready, so that nothing is left to
// do between the press that starts a recording and its first picture.
void prepareSourceSnapshots(RecordingState& rec);
// Gives the main board (and the work boards) that size; nothing when it has it already.
void sizeBoardTo(WorkBoards& canvases, QSize size);
// Draws the picture unscaled at (0, 0) on the main board.
void showPictureOnBoard(WorkBoards& canvases, const QImage& picture);
