// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar 工具条1's clicks and the text box 文字框's Ctrl+Enter commit.
#pragma once

#include "board/board_host.h"
#include "board/board_state.h"
#include "board/tools/tool_table.h"

#include <optional>

// 工具条1's button clicked: hides the text box, stops the repeating tool timers (the
// spray's), then a tool's button
// chooses its tool, 清空 empties the board and the blank button does nothing more.
void selectTool(BoardState& board, BoardHost& host, int index);

// Puts the tool of button index in place, without the toolbar's side effects: a fresh
// one when another tool was in place. False for a button that chooses no tool.
bool useTool(ToolState& tools, int index);

// 文字框's key down: Ctrl+Enter stores the box's text as a new "文字" shape or into the
// reopened one, its rect grown where needed to cover every line, hides and empties the
// box and returns false (the key is swallowed); any other key, plain Enter included,
// returns nothing and reaches the box. keyState is boardKeyState's number.
std::optional<bool> commitTextBox(BoardState& board, BoardHost& host, int keyCode, int keyState);

// The shape the reopened text box writes into, found by the record it had when it was
// reopened: its old position first, otherwise the first equal record. 0 when it is gone.
int findEditedTextShape(const BoardDocument& document);
