// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar 工具条1's tools and the text box 文字框's Ctrl+Enter commit.
#pragma once

#include "board/board_host.h"
#include "board/board_state.h"

#include <optional>

// Button 13 empties the board; every other index up to 11 chooses a tool.
inline constexpr int kEmptyBoardButton = 13;
inline constexpr int kPickerButton = 11;

// The tool of a toolbar index, "" for an index that chooses none.
QString toolForIndex(int index);

// 工具条1's button clicked: hides the text box, stops the spray, applies the index.
void selectTool(BoardGlobals& board, BoardHost& host, int index);

// 文字框's key down: Ctrl+Enter stores the box's text as a new "文字" shape or into the
// reopened one, hides and empties the box and returns false (the key is swallowed);
// any other key returns nothing and reaches the box.
std::optional<bool> commitTextBox(BoardGlobals& board, BoardHost& host, int keyCode, int keyState);

// The shape the reopened text box writes into, found by the record it had when it was
// reopened: its old position first, otherwise the first equal record. 0 when it is gone.
int findEditedTextShape(const BoardGlobals& board);
