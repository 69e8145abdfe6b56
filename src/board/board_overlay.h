// SPDX-License-Identifier: GPL-3.0-or-later
// What 主画板 shows on its screen overlay and never in its picture: the rubber band, the
// selection handles with their hit boxes, and the board's pointer, with the hooks that
// show them.
#pragma once

#include "platform/geometry.h"

#include <array>
#include <functional>

struct BoardOverlay {
    Rect rubberBand; // the dragged band; right == 0 means none

    // Selection handles: drawn on the screen overlay only, never into mainBoard's picture.
    Rect selectionRect;
    std::array<Rect, 8> handleRects{};
    bool handlesDrawn = false; // the hit boxes are live
    bool handlesOnScreen = false;
    bool bandOnScreen = false; // rubberBand is shown as a focus band
    // 主画板's pointer (a standard pointer number or one of the built-in cursors) and
    // the hook that shows it; the hook runs only when the number changes.
    qint32 boardPointer = 0;
    std::function<void(int pointer)> pointerChanged;
    // Asked to repaint the overlay after handlesOnScreen or bandOnScreen changed.
    std::function<void()> overlayChanged;
};
