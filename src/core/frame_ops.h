// SPDX-License-Identifier: GPL-3.0-or-later
// The frame commands of the menu 帧操作 and the frame panel that are not the frame
// store's own: frames from the board, empty frames, moving, reversing and copying frames,
// trimming a repeated cycle, and the two delay boxes.
#pragma once

#include <QString>

#include <functional>
#include <vector>

struct AppState;
class FrameRows;

// What the frame operations need of the frame panel.
class FrameOpsView {
public:
    virtual ~FrameOpsView() = default;
    virtual int currentRow() const = 0;                 // 0-based, -1 for none
    virtual std::vector<int> selectedRows() const = 0;  // 0-based, ascending
    virtual int rowCount() const = 0;
    virtual void setCurrentRow(int row) = 0;            // without showing the frame again
    virtual QString delayCell(int row) const = 0;
    virtual void setDelayCell(int row, const QString& text) = 0;
    virtual FrameRows& rows() = 0;
    virtual void refreshRows() = 0;                      // new marks, every row rewritten
    virtual void rebuildRows() = 0;                      // every row deleted, then one per frame
    virtual void showFramePicture(int frame) = 0;        // frame (1-based) as the board's picture
    // Lets pending events through; false when the loop must stop (the program is closing).
    virtual bool letEventsThrough() = 0;
};

// The board's picture (background and shapes) as BMP bytes, the handles removed first.
QByteArray boardPictureForFrame(AppState& state);

void appendBoardAsFrame(AppState& state, FrameOpsView& view);
void insertBoardAsFrame(AppState& state, FrameOpsView& view);
void replaceCurrentFrame(AppState& state, FrameOpsView& view);   // 修改当前帧
void appendEmptyFrame(AppState& state, FrameOpsView& view);
void insertEmptyFrame(AppState& state, FrameOpsView& view);
void moveFrameUp(AppState& state, FrameOpsView& view);
void moveFrameDown(AppState& state, FrameOpsView& view);
void reverseSelectedFrames(AppState& state, FrameOpsView& view);
void appendSelectedFrameCopies(AppState& state, FrameOpsView& view);
void trimRepeatedCycle(AppState& state, FrameOpsView& view);

// How many leading frames make the cycle that the rest only repeats, or 0 when the marks
// repeat no cycle: whole pieces of the first i marks must all equal it (at least two),
// and the marks after the last whole piece must start it again.
int repeatedCycleLength(const std::vector<qint32>& marks);

// 延迟框 edited by the user: the selected frames get the typed delay.
void setSelectedDelays(AppState& state, FrameOpsView& view, const QString& text);
// Applies the factor of 延迟框1 to every frame when it was edited; clears the edited flag.
void applyDelayFactor(AppState& state, FrameOpsView& view, const QString& factorText);
// The new delay of a frame for a factor: trunc(|d + d x|), within 0 .. 2^31 - 1.
qint32 scaledDelay(qint32 delay, float factor);
// The spin button of 延迟框1: the text's value plus 0.1 (up) or minus 0.1 (down), as a
// single-precision number's text.
QString spinFactorText(const QString& text, bool up);
// A delay typed as text, within 0 .. 2^31 - 1.
qint32 delayFromText(const QString& text);
