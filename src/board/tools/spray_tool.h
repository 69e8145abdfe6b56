// SPDX-License-Identifier: GPL-3.0-or-later
// The spray gun's timer tick (时钟_喷射): the window's timer calls it.
#pragma once

#include "board/tool_state.h"
#include "board/work_boards.h"

// Sprinkles options.sprayDotsPerTick dots of the spray colour around the pointer while
// the spray gun's button is held; nothing otherwise.
void sprayTick(WorkBoards& canvases, ToolState& tools);
