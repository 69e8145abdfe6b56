// SPDX-License-Identifier: GPL-3.0-or-later
// The eight selection handles around the selected shape (or the text box), their hit
// boxes and pointers, the board's pointer, and one drag step of the selected shape.
#pragma once

#include "board/board_state.h"

#include <optional>

class QPainter;

// Board pointer numbers.
inline constexpr int kPointerCross = 2;             // empty board, or Ctrl over a shape
inline constexpr int kPointerMove = 8;              // a shape a press would select
inline constexpr int kPointerAntiDiagonal = 9;      // handles 2, 6
inline constexpr int kPointerVertical = 10;         // handles 1, 5
inline constexpr int kPointerDiagonal = 11;         // handles 4, 8
inline constexpr int kPointerHorizontal = 12;       // handles 3, 7
inline constexpr int kPointerDrawing = 101;         // the built-in cursors
inline constexpr int kPointerPicker = 102;
inline constexpr int kPointerEraser = 103;

// The resize pointer of handle 1..8.
int handlePointer(int handle);

// Hit boxes of the handles around a rectangle, handle 1 (top-middle) first, clockwise.
// Each is (left, top, left + 6, top + 6) and lies outside the rectangle.
std::array<Rect, 8> handleGeometry(const Rect& around);

// Draws the handles around selectionRect, or around the text box's rectangle (which then
// becomes selectionRect) when it is given; fills handleRects, sets handlesDrawn.
void drawSelectionHandles(BoardGlobals& board, std::optional<Rect> textBox = std::nullopt);
// Takes the handles off the screen without a board repaint.
void hideSelectionHandles(BoardGlobals& board);

// The first handle (1..8) whose hit box holds the point, edges included, after setting its
// resize pointer; 0 when no handle holds it or handlesDrawn is false.
int handleAtPoint(BoardGlobals& board, int x, int y);

// Sets the board's pointer when it differs from the current one.
void setBoardPointer(BoardGlobals& board, int pointer);

// Shows or removes the focus band around rubberBand.
void showFocusBand(BoardGlobals& board);
void removeFocusBand(BoardGlobals& board);

// Paints the handles and the band that are on the screen.
void paintBoardOverlay(QPainter& painter, const BoardGlobals& board);

// Handle 4 dragged with Shift alone: the new right edge that keeps the width-to-height
// ratio after the bottom moved by dy. A rectangle of zero height keeps its width.
qint32 ratioKeepingRight(const Rect& before, qint32 newBottom);

// One drag step of the selected shape to (x, y) from dragStart, by grabbedHandle.
void dragSelectedShape(BoardGlobals& board, int x, int y, int keyState);
