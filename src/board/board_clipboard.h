// SPDX-License-Identifier: GPL-3.0-or-later
// The board and the system clipboard: board areas out as bitmaps, a bitmap in as a
// picture shape; and emptying the board of every shape.
#pragma once

#include "board/board_host.h"
#include "board/board_state.h"

// What 主画板 shows under shape `position`'s rect (frame, other shapes and all) goes to the
// clipboard as a bitmap. Nothing for an invalid position or an empty rect.
void copyShapeToClipboard(const BoardDocument& document, WorkBoards& canvases, int position);
// The whole of 主画板 goes to the clipboard.
void copyBoardToClipboard(const WorkBoards& canvases);
// The clipboard's bitmap becomes a picture shape on top, its rect starting at
// placementPoint and one pixel short of the picture's size each way; only it is drawn.
// Nothing when the clipboard holds no bitmap. Returns why nothing was pasted for a
// bitmap too large to be a picture (for the status bar); empty otherwise.
QString pasteFromClipboard(BoardState& board);
// Every shape goes (the frame background too) and 主画板 shows its background; the text
// box is hidden. Frames, shape clipboard and work boards stay as they are.
void clearBoard(BoardState& board, BoardTextBox& textBox);
