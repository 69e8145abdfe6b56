// SPDX-License-Identifier: GPL-3.0-or-later
// The font dialog with a text colour: a font chooser and a colour picker, OK and Cancel.
#pragma once

#include "platform/canvas.h"

#include <functional>
#include <optional>

class QWidget;

struct FontChoice {
    CanvasFont font; // name, size and the four flags (the angle is the caller's)
    Colour colour = 0;
};

using FontChooser = std::function<std::optional<FontChoice>(const FontChoice& current, QWidget* parent)>;

// Modal; nullopt when cancelled.
std::optional<FontChoice> askFontAndColour(const FontChoice& current, QWidget* parent);
