// SPDX-License-Identifier: GPL-3.0-or-later
// The buttons of 工具条1 and the tools they choose, in one table the toolbar is built from.
#pragma once

#include "board/tools/board_tool.h"

#include <memory>
#include <span>

struct ToolRow {
    int index;                            // 工具条1's button, left to right
    const char* caption;                  // the button's caption, which is also the tool's name
    std::unique_ptr<BoardTool> (*make)(); // nullptr: the button chooses no tool
    bool enabled;                         // false for a tool whose work the window does not do yet
};

// Every button, by index 0..13.
std::span<const ToolRow> toolRows();
// The row of a button; nullptr for an index no button has.
const ToolRow* toolRow(int index);

// The button that empties the board instead of choosing a tool.
inline constexpr int kEmptyBoardButton = 13;
// The colour pick's button.
inline constexpr int kPickerButton = 11;
