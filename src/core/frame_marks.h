// SPDX-License-Identifier: GPL-3.0-or-later
// Marks of the frame list and the rows of the frame panel that show it.
#pragma once

#include <QString>

class FrameListView;
class FrameStore;

// Gives frames with equal digests one mark, numbered 1, 2, … by first appearance; with
// rewriteRows the rows are made to show every frame (number, delay, mark), made anew
// (none current or selected) when the whole list was replaced since. The count is shown
// ("帧数：" + count) either way. Returns the marks run together ("12132").
QString refreshFrameMarks(FrameStore& store, FrameListView& view, bool rewriteRows);
// Every row deleted, then one per frame.
void rebuildFrameRows(FrameStore& store, FrameListView& view);
