// SPDX-License-Identifier: GPL-3.0-or-later
// Controls the effect dialogs share: the colour picker, the placement combo and the
// position boxes.
#pragma once

#include "effects/placement.h"
#include "platform/canvas.h"

#include <QPushButton>

#include <initializer_list>

class EffectsHost;
class QComboBox;
class QLineEdit;
class QWidget;

// A button showing a colour; a click lets the user choose another.
class ColourPicker final : public QPushButton {
    Q_OBJECT
public:
    explicit ColourPicker(QWidget* parent);

    Colour colour() const { return colour_; }
    // Sets the colour without announcing it (the program filling the dialog).
    void setColour(Colour colour);
    // The user's choice: sets the colour and announces it.
    void pick(Colour colour);

signals:
    void colourPicked(Colour colour);

private:
    void choose();
    Colour colour_ = 0;
};

// The placement combo with these modes, `initial` selected, or "帧列表后" when 帧列表框
// has no current row.
QComboBox* makePlacementCombo(QWidget* parent, const char* name, std::initializer_list<PlacementMode> modes,
                              int initial, EffectsHost& host);

// 编辑框X and 编辑框Y showing the placement point; with `live` each change of a box
// writes its number into the placement point at once.
struct PositionBoxes {
    QLineEdit* x = nullptr;
    QLineEdit* y = nullptr;
};
PositionBoxes makePositionBoxes(QWidget* parent, EffectsHost& host, int left, int top, bool live);
