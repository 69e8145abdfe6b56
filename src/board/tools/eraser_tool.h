// SPDX-License-Identifier: GPL-3.0-or-later
// The eraser's one-shot timer tick (橡皮时钟): the window's timer calls it.
#pragma once

#include "board/board_host.h"
#include "board/tool_state.h"
#include "board/work_boards.h"

// Puts the eraser outline under the pointer when the pointer moved since the outline was
// last placed this way, and keeps it on the board either way.
void placeEraserOutline(const WorkBoards& canvases, ToolState& tools, BoardHost& host);
