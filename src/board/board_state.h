// SPDX-License-Identifier: GPL-3.0-or-later
// The board's state in four parts: the document (shapes, pictures, selection, clipboard),
// the canvases (主画板 and its hidden work boards), the screen overlay and the tool state.
// Hosts and installers hand the whole around; code that needs fewer parts takes just those.
#pragma once

#include "board/board_document.h"
#include "board/board_overlay.h"
#include "board/tool_state.h"
#include "board/work_boards.h"

struct BoardState {
    WorkBoards canvases;
    BoardDocument document;
    BoardOverlay overlay;
    ToolState tools;
};
