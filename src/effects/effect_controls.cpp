// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/effect_controls.h"

#include "board/board_state.h"
#include "effects/effect_run.h"
#include "effects/effects_host.h"
#include "platform/text_number.h"
#include "platform/widgets.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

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
    const QPoint p = host.board().document.placementPoint;
    PositionBoxes boxes;
    boxes.x = placed(new QLineEdit(QString::number(p.x()), parent), "编辑框X", left, top, 50, 20);
    boxes.y = placed(new QLineEdit(QString::number(p.y()), parent), "编辑框Y", left + 70, top, 50, 20);
    if (live) {
        QObject::connect(boxes.x, &QLineEdit::textChanged, parent,
                         [&host](const QString& text) { host.board().document.placementPoint.setX(textToInt(text)); });
        QObject::connect(boxes.y, &QLineEdit::textChanged, parent,
                         [&host](const QString& text) { host.board().document.placementPoint.setY(textToInt(text)); });
    }
    return boxes;
}

bool EffectAddGuard::stopInstead()
{
    if (!running_)
        return false;
    stopAsked_ = true;
    return true;
}

void EffectAddGuard::run(QDialog* dialog, QPushButton* add,
                         const std::function<bool(const std::function<bool()>& stop)>& run)
{
    if (running_)
        return;
    running_ = true;
    stopAsked_ = false;
    add->setEnabled(false);
    const bool ended = run([this] { return stopAsked_; });
    running_ = false;
    add->setEnabled(true);
    if (ended || stopAsked_)
        dialog->close();
}
