// SPDX-License-Identifier: GPL-3.0-or-later
// Which shape lies under a board point: rectangles and texts by their box, the other
// kinds by drawing them alone and probing the pixel under the point.
#pragma once

#include "board/board_document.h"
#include "board/work_boards.h"

// The 1-based index of the topmost shape under (x, y), 0 for none. The frame-background
// shape is never hit. hitTestBoard becomes a 1 x 1 probe of the point.
int hitTestShapes(const BoardDocument& document, WorkBoards& canvases, int x, int y);
