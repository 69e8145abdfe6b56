// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>

// The pointer drawn into recorded frames: a 32 × 32 arrow with transparent surroundings.
QImage builtInCursorPicture();
// Where the arrow's tip lies in the picture; the picture is drawn so that this point
// lands on the mouse position.
inline constexpr QPoint kCursorHotSpot{2, 4};
