// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/colour_picker.h"

#include "platform/open_dialogs.h"

#include <QColorDialog>
#include <QPixmap>

namespace {

ColourPicker::Chooser& chooser()
{
    static ColourPicker::Chooser ask = [](Colour current, QWidget* parent) -> std::optional<Colour> {
        const QColor chosen = QColorDialog::getColor(QColor(toQRgb(current)), parent);
        if (!chosen.isValid())
            return std::nullopt;
        return fromQRgb(chosen.rgb());
    };
    return ask;
}

} // namespace

ColourPicker::ColourPicker(QWidget* parent) : QPushButton(parent)
{
    paintSwatch();
    connect(this, &QPushButton::clicked, this, [this] {
        // The window keeps this picker until the chooser has answered.
        const OpenDialogScope open;
        if (const std::optional<Colour> chosen = chooser()(colour_, window()))
            pick(*chosen);
    });
}

void ColourPicker::setColour(Colour colour)
{
    colour &= 0xFFFFFF;
    if (colour == colour_)
        return;
    setColourSilently(colour);
    emit colourChanged();
}

void ColourPicker::pick(Colour colour)
{
    setColour(colour);
    emit colourPicked(colour & 0xFFFFFF);
}

void ColourPicker::setColourSilently(Colour colour)
{
    colour_ = colour & 0xFFFFFF;
    paintSwatch();
}

void ColourPicker::setChooser(Chooser ask)
{
    chooser() = std::move(ask);
}

void ColourPicker::paintSwatch()
{
    QPixmap swatch(40, 12);
    swatch.fill(QColor(toQRgb(colour_)));
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
}
