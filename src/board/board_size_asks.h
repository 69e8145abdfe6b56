// SPDX-License-Identifier: GPL-3.0-or-later
// Sizes typed into the properties panel's size boxes. Each change of a box resizes the
// board, digit after digit; a large board's memory is made on a thread of the board's, so
// that the window keeps answering while the system hands out its pages, and the board
// takes the size once it is made. A later size replaces one not yet made.
#pragma once

#include "board/work_boards.h"

#include <QSize>

#include <functional>

// Boards of up to this many pixels take a size at once, on the window's thread.
inline constexpr qint64 kBoardPixelsAtOnce = qint64(1) << 19;

// 主画板 takes width × height (each side 1 .. kMaxBoardSide, keeping what it shows where
// it still fits) and the work boards follow, as with setBoardSize. A size of up to
// kBoardPixelsAtOnce pixels is taken at once; a larger one once its memory is made, unless
// another size was asked for meanwhile or something else gave the board another size.
void askBoardSize(WorkBoards& canvases, int width, int height);
// The size the board is to have: the size asked for last when it is not in place yet,
// else the board's own.
QSize wantedBoardSize(const WorkBoards& canvases);
// Whether a size asked for is not in place yet.
bool boardSizePending(const WorkBoards& canvases);

// The memory of 主画板, compositeBoard and savedBoard for `size`, each filled with its
// board's background (main, composite, saved); on the thread, an empty BoardMemory when
// `abandon` says so. Replaceable, so that a test can hold it up.
using BoardMemoryMaker =
    std::function<BoardMemory(QSize size, const Colour (&fills)[3], const std::function<bool()>& abandon)>;
BoardMemory filledBoardMemory(QSize size, const Colour (&fills)[3], const std::function<bool()>& abandon);
void setBoardMemoryMaker(WorkBoards& canvases, BoardMemoryMaker maker);
