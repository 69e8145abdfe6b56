// SPDX-License-Identifier: GPL-3.0-or-later
// Erasing a rectangle out of the vector shapes: shapes inside it are deleted, shapes
// with pixels under it become picture shapes without those pixels.
#pragma once

#include "board/board_document.h"
#include "board/work_boards.h"

// Which shapes eraseShapesInRect handles.
enum class EraseMode {
    AllButTop = 0, // leaves the topmost shape alone (a cut-out just appended)
    All = 1,
};

// Removes the pixels of `area` from the shapes, top to bottom. mainBoard is not touched.
void eraseShapesInRect(BoardDocument& document, WorkBoards& canvases, const Rect& area, EraseMode mode);
