// SPDX-License-Identifier: GPL-3.0-or-later
// The eight selection handles around the selected shape (or the text box), their hit
// boxes and pointers, the board's pointer, and one drag step of the selected shape.
#pragma once

#include "board/board_document.h"
#include "board/board_overlay.h"
#include "board/work_boards.h"
#include "board/key_state.h"

#include <optional>

class QPainter;

// Board pointer numbers.
inline constexpr int kPointerCross = 2;        // empty board, or Ctrl over a shape
inline constexpr int kPointerMove = 8;         // a shape a press would select
inline constexpr int kPointerAntiDiagonal = 9; // handles 2, 6
inline constexpr int kPointerVertical = 10;    // handles 1, 5
inline constexpr int kPointerDiagonal = 11;    // handles 4, 8
inline constexpr int kPointerHorizontal = 12;  // handles 3, 7
inline constexpr int kPointerDrawing = 101;    // the built-in cursors
inline constexpr int kPointerPicker = 102;
inline constexpr int kPointerEraser = 103;

// The selection handles, 1..8 clockwise from the top middle. None: the press took the
// shape itself (a drag moves it whole) or nothing.
enum class Handle {
    None = 0,
    Top = 1,
    TopRight = 2,
    Right = 3,
    BottomRight = 4,
    Bottom = 5,
    BottomLeft = 6,
    Left = 7,
    TopLeft = 8,
};

// What a handle does: the edges of the rectangle it drags and the resize pointer it shows.
struct HandleRow {
    Handle handle;
    bool left, top, right, bottom;
    int pointer;
};

//                                          left   top    right  bottom pointer
inline constexpr std::array<HandleRow, 8> kHandleRows = {{
    {Handle::Top, false, true, false, false, kPointerVertical},
    {Handle::TopRight, false, true, true, false, kPointerAntiDiagonal},
    {Handle::Right, false, false, true, false, kPointerHorizontal},
    {Handle::BottomRight, false, false, true, true, kPointerDiagonal},
    {Handle::Bottom, false, false, false, true, kPointerVertical},
    {Handle::BottomLeft, true, false, false, true, kPointerAntiDiagonal},
    {Handle::Left, true, false, false, false, kPointerHorizontal},
    {Handle::TopLeft, true, true, false, false, kPointerDiagonal},
}};

// The row of handle 1..8; handle must not be None.
const HandleRow& handleRow(Handle handle);

// Hit boxes of the handles around a rectangle, handle 1 (top-middle) first, clockwise.
// Each is (left, top, left + 6, top + 6) and lies outside the rectangle.
std::array<Rect, 8> handleGeometry(const Rect& around);

// Draws the handles around selectionRect, or around the text box's rectangle (which then
// becomes selectionRect) when it is given; fills handleRects, sets handlesDrawn.
void drawSelectionHandles(BoardOverlay& overlay, std::optional<Rect> textBox = std::nullopt);
// Takes the handles off the screen without a board repaint.
void hideSelectionHandles(BoardOverlay& overlay);

// The first handle (1..8) whose hit box holds the point, edges included, after setting its
// resize pointer; None when no handle holds it or handlesDrawn is false.
Handle handleAtPoint(BoardOverlay& overlay, int x, int y);

// Sets the board's pointer when it differs from the current one.
void setBoardPointer(BoardOverlay& overlay, int pointer);

// Shows or removes the focus band around rubberBand.
void showFocusBand(BoardOverlay& overlay);
void removeFocusBand(BoardOverlay& overlay);

// Paints the handles and the band that are on the screen.
void paintBoardOverlay(QPainter& painter, const BoardOverlay& overlay);

// Handle 4 dragged with Shift alone: the new right edge that keeps the width-to-height
// ratio after the bottom moved by dy. A rectangle of zero height keeps its width.
qint32 ratioKeepingRight(const Rect& before, qint32 newBottom);

// One drag step of the selected shape from `from` to (x, y) by the grabbed handle (None
// moves it whole), shown over savedBoard; `from` becomes (x, y). Shift alone on the
// bottom-right handle keeps the width-to-height ratio. Nothing without a valid selection.
void dragSelectedShape(BoardDocument& document, WorkBoards& canvases, Handle grabbed, QPoint& from, int x, int y,
                       KeyState keys);
