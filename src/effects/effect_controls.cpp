// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/effect_controls.h"

#include "board/board_state.h"
#include "core/core_state.h"
#include "effects/effect_run.h"
#include "effects/effects_host.h"
#include "platform/open_dialogs.h"
#include "platform/text_number.h"
#include "platform/widgets.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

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
    const QPoint p = host.boardDocument().placementPoint;
    PositionBoxes boxes;
    boxes.x = placed(new QLineEdit(QString::number(p.x()), parent), "编辑框X", left, top, 50, 20);
    boxes.y = placed(new QLineEdit(QString::number(p.y()), parent), "编辑框Y", left + 70, top, 50, 20);
    if (live) {
        QObject::connect(boxes.x, &QLineEdit::textChanged, parent,
                         [&host](const QString& text) { host.boardDocument().placementPoint.setX(textToInt(text)); });
        QObject::connect(boxes.y, &QLineEdit::textChanged, parent,
                         [&host](const QString& text) { host.boardDocument().placementPoint.setY(textToInt(text)); });
    }
    return boxes;
}

bool EffectAddGuard::stopInstead()
{
    if (!running_)
        return false;
    // One job runs at a time: while this dialog's run goes, the running job is that run.
    host_.services().jobs.stop();
    return true;
}

void EffectAddGuard::run(QDialog* dialog, QPushButton* add, const std::function<bool(EffectEnded ended)>& start)
{
    if (running_)
        return;
    setRunning(add, true);
    // The guard is the dialog's: it lives as long as the dialog does.
    const QPointer<QDialog> window(dialog);
    const bool started = start([this, window, add](JobOutcome outcome) {
        if (!window)
            return;
        setRunning(add, false);
        // The end may come while a dialog is open over the window (its handler waits
        // below on the stack): the window then closes after it.
        if (outcome != JobOutcome::failed)
            closeWhenNoDialogOpen(window);
    });
    if (!started)
        setRunning(add, false);
}

void EffectAddGuard::setRunning(QPushButton* add, bool running)
{
    running_ = running;
    add->setEnabled(!running);
    for (QWidget* opener : openers_)
        opener->setEnabled(!running);
}
