// SPDX-License-Identifier: GPL-3.0-or-later
// The board's pointers: the three built-in cursors and the system pointers behind the
// standard pointer numbers.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>

struct BuiltInCursor {
    QImage picture;
    QPoint hotSpot;
};

BuiltInCursor drawingCursorPicture(); // 32 x 32, hot spot (4, 4)
BuiltInCursor pickerCursorPicture();  // 16 x 16, hot spot (2, 14)
BuiltInCursor eraserCursorPicture();  // 32 x 32, hot spot (0, 0)

// The cursor for a board pointer number (handles.h); the arrow for unknown numbers.
QCursor cursorForPointer(int pointer);
