// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/effect_controls.h"

#include "board/board_state.h"
#include "effects/effect_run.h"
#include "effects/effects_host.h"
#include "platform/text_number.h"
#include "platform/widgets.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>

ColourPicker::ColourPicker(QWidget* parent) : QPushButton(parent)
{
    setColour(0);
    connect(this, &QPushButton::clicked, this, [this] { choose(); });
}

void ColourPicker::setColour(Colour colour)
{
    colour_ = colour & 0xFFFFFFu;
    setStyleSheet(QStringLiteral("background-color: %1;").arg(QColor(toQRgb(colour_)).name()));
}

void ColourPicker::pick(Colour colour)
{
    setColour(colour);
    emit colourPicked(colour_);
}

void ColourPicker::choose()
{
    const QColor chosen = QColorDialog::getColor(QColor(toQRgb(colour_)), this);
    if (chosen.isValid())
        pick(fromQRgb(chosen.rgb()));
}

QComboBox* makePlacementCombo(QWidget* parent, const char* name, std::initializer_list<PlacementMode> modes,
                              int initial, EffectsHost& host)
{
    auto* combo = named(new QComboBox(parent), name);
    combo->addItems(placementCaptions(modes));
    combo->setCurrentIndex(initial);
    if (selectedFrameRow(host) < 0)
        combo->setCurrentText(placementCaption(PlacementMode::appendAtEnd));
    return combo;
}

PositionBoxes makePositionBoxes(QWidget* parent, EffectsHost& host, int left, int top, bool live)
{
    const QPoint p = host.board().placementPoint;
    PositionBoxes boxes;
    boxes.x = placed(new QLineEdit(QString::number(p.x()), parent), "编辑框X", left, top, 50, 20);
    boxes.y = placed(new QLineEdit(QString::number(p.y()), parent), "编辑框Y", left + 70, top, 50, 20);
    if (live) {
        QObject::connect(boxes.x, &QLineEdit::textChanged, parent,
                         [&host](const QString& text) { host.board().placementPoint.setX(textToInt(text)); });
        QObject::connect(boxes.y, &QLineEdit::textChanged, parent,
                         [&host](const QString& text) { host.board().placementPoint.setY(textToInt(text)); });
    }
    return boxes;
}
