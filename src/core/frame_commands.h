// SPDX-License-Identifier: GPL-3.0-or-later
// The frame menus' delete commands, over the frame store and the frame panel.
#pragma once

#include <QString>
#include <vector>

class FrameStore;
class Prompts;

// What the frame commands need of the frame panel and the board.
class FrameListView {
public:
    virtual ~FrameListView() = default;
    virtual std::vector<int> selectedRows() const = 0; // 0-based rows of the frame list
    virtual int rowCount() const = 0;
    virtual void removeRow(int row) = 0;
    virtual void removeAllRows() = 0;
    virtual void refreshFrameMarks() = 0;              // new marks, every row rewritten
    virtual void showFramePicture(int frame) = 0;      // frame (1-based) on the board
    virtual void clearBoardPicture() = 0;
    virtual void setFrameCountText(const QString& text) = 0; // status bar, part 0
};

// 删除帧: deletes the selected frames, from the last selected row to the first.
void deleteSelectedFrames(FrameStore& store, FrameListView& view, Prompts& prompts);
// 全部删除: after a Yes, empties the store, the list and the board's picture.
void deleteAllFrames(FrameStore& store, FrameListView& view, Prompts& prompts);
