// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-shape editing on 主画板: the shape clipboard (copy, cut, paste at the last
// right-click point), delete, undo of the topmost shape and the four layer commands.
#pragma once

#include "board/board_state.h"

class Prompts;

// The selected shape's copy replaces the shape clipboard; nothing without a selection.
void copyShape(BoardDocument& document);
// Copy, then the selected shape leaves the list; the selection is dropped and the board redrawn.
void cutShape(BoardState& board);
// A copy of the clipboard on top, moved so its rect starts at placementPoint ("画线" and
// "多边" points move with it); only it is drawn. Nothing while the clipboard is empty.
void pasteShape(BoardDocument& document, WorkBoards& canvases);
// The selected shape leaves the list; redraw, selection and handles dropped.
void deleteShape(BoardState& board);
// The topmost shape leaves the list, whatever it is; redraw.
void undoLastShape(BoardDocument& document, WorkBoards& canvases);

// Layer commands: the selected shape swaps places with one partner and the selection
// stays on the position. Without a selection they say so through `prompts`.
void moveShapeUp(BoardDocument& document, WorkBoards& canvases, Prompts& prompts);
void moveShapeDown(BoardDocument& document, WorkBoards& canvases, Prompts& prompts);
void moveShapeToTop(BoardDocument& document, WorkBoards& canvases, Prompts& prompts);
void moveShapeToBottom(BoardDocument& document, WorkBoards& canvases, Prompts& prompts);
