// SPDX-License-Identifier: GPL-3.0-or-later
// The frame commands of the menu 帧操作 and the frame panel that are not the frame
// store's own: frames from the board, empty frames, moving, reversing and copying frames,
// trimming a repeated cycle, and the two delay boxes.
#pragma once

#include <QString>

#include <functional>
#include <vector>

struct CoreServices;
struct FrameDocument;
class FrameListView;

void appendBoardAsFrame(CoreServices& services, FrameDocument& frames, FrameListView& view);
void insertBoardAsFrame(CoreServices& services, FrameDocument& frames, FrameListView& view);
void replaceCurrentFrame(CoreServices& services, FrameDocument& frames, FrameListView& view); // 修改当前帧
void appendEmptyFrame(CoreServices& services, FrameDocument& frames, FrameListView& view);
void insertEmptyFrame(CoreServices& services, FrameDocument& frames, FrameListView& view);
void moveFrameUp(CoreServices& services, FrameDocument& frames, FrameListView& view);
void moveFrameDown(CoreServices& services, FrameDocument& frames, FrameListView& view);
void reverseSelectedFrames(CoreServices& services, FrameDocument& frames, FrameListView& view);
void appendSelectedFrameCopies(CoreServices& services, FrameDocument& frames, FrameListView& view);
void trimRepeatedCycle(CoreServices& services, FrameDocument& frames, FrameListView& view);

// How many leading frames make the cycle that the rest only repeats, or 0 when the marks
// repeat no cycle: whole pieces of the first i marks must all equal it (at least two),
// and the marks after the last whole piece must start it again.
int repeatedCycleLength(const std::vector<qint32>& marks);

// 延迟框 edited by the user: the selected frames get the typed delay.
void setSelectedDelays(CoreServices& services, FrameDocument& frames, FrameListView& view, const QString& text);
// Applies the factor of 延迟框1 to every frame when it was edited; clears the edited flag.
void applyDelayFactor(CoreServices& services, FrameDocument& frames, FrameListView& view, const QString& factorText);
// The new delay of a frame for a factor: trunc(|d + d x|), within 0 .. 2^31 - 1.
qint32 scaledDelay(qint32 delay, float factor);
// The spin button of 延迟框1: the text's value plus 0.1 (up) or minus 0.1 (down), as a
// single-precision number's text.
QString spinFactorText(const QString& text, bool up);
