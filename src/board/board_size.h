// SPDX-License-Identifier: GPL-3.0-or-later
// The board's resize handles 控柄右, 控柄右下1 and 控柄下: where they go and what a drag
// of one makes of the board's size. The window moves the handles and owns the drag.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The handles by their tag.
enum class ResizeHandle {
    None = 0,
    Right = 9,   // 控柄右: the width
    Corner = 10, // 控柄右下1: width and height
    Bottom = 11, // 控柄下: the height
};

// Each handle's top-left corner, on the board's right edge middle, bottom-right corner
// and bottom edge middle (the board's geometry in the window's client pixels).
struct HandlePlaces {
    QPoint right;
    QPoint corner;
    QPoint bottom;
};
HandlePlaces resizeHandlePlaces(const QRect& board);

// A handle drag under way.
struct BoardResizeDrag {
    ResizeHandle handle = ResizeHandle::None;
    QPoint grabOffset; // where the handle was grabbed, plus one
    bool dragging = false;

    // The press at (x, y) inside the handle.
    void begin(ResizeHandle grabbed, QPoint at);
    // The board's new size for the pointer at (x, y) in client pixels; the board's own
    // size while no drag is under way. Not clamped: setBoardSize clamps.
    QSize sizeAt(QPoint at, const QRect& board) const;
    void end() { dragging = false; }
};
