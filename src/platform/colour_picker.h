// SPDX-License-Identifier: GPL-3.0-or-later
// A colour picker control: a button that shows its colour and, clicked, asks for a new
// one. Pressing it is an event of its own (the colour pick tool writes into the picker
// pressed last).
#pragma once

#include "platform/canvas.h"

#include <QPushButton>

#include <functional>
#include <optional>

class ColourPicker final : public QPushButton {
    Q_OBJECT
public:
    // Asks the user for a colour; nullopt when cancelled.
    using Chooser = std::function<std::optional<Colour>(Colour current, QWidget* parent)>;

    explicit ColourPicker(QWidget* parent = nullptr);

    Colour colour() const { return colour_; }
    // Shows the colour; colourChanged follows when it differs from the one shown.
    void setColour(Colour colour);
    // Shows the colour and raises no event.
    void setColourSilently(Colour colour);
    // The user's choice (the chooser's answer, or a test's): shown, colourPicked always,
    // colourChanged when it differs.
    void pick(Colour colour);

    // The chooser every picker asks (a QColorDialog unless replaced, as tests do).
    static void setChooser(Chooser chooser);

signals:
    void colourChanged();
    void colourPicked(Colour colour);

private:
    void paintSwatch();

    Colour colour_ = 0;
};
