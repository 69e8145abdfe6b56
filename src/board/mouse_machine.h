// SPDX-License-Identifier: GPL-3.0-or-later
// The board's mouse handlers: each passes the event on to the current tool
// (board/tools/), which keeps the state of its own gesture.
#pragma once

#include "board/board_host.h"
#include "board/board_state.h"
#include "board/tools/board_tool.h"

// The current tool; before the first toolbar click, one that only holds the gesture.
BoardTool& currentTool(ToolState& tools);
// The current tool's name (its button's caption), "" until the first toolbar click.
QString currentToolName(const ToolState& tools);

// keyState is the number boardKeyState gives.
void boardLeftDown(BoardState& board, BoardHost& host, int x, int y, int keyState);
void boardMouseMove(BoardState& board, BoardHost& host, int x, int y, int keyState);
void boardLeftUp(BoardState& board, BoardHost& host, int x, int y, int keyState);
void boardRightDown(BoardState& board, BoardHost& host, int x, int y);
// Stores the polygon under way (more than two points) when 多边 is the tool; the preview
// is forgotten in any case.
void finishPolygon(BoardState& board);
