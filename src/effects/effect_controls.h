// SPDX-License-Identifier: GPL-3.0-or-later
// Controls the effect dialogs share: the placement combo and the position boxes (their
// colour picker is the program's ColourPicker).
#pragma once

#include "effects/effect_run.h"
#include "effects/placement.h"
#include "platform/canvas.h"
#include "platform/colour_picker.h"

#include <QPushButton>

#include <functional>
#include <initializer_list>
#include <vector>

class EffectsHost;
class QComboBox;
class QDialog;
class QLineEdit;
class QWidget;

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

// The 添加 of an effect dialog and its run. While the run goes, closing the dialog, 取消
// and Esc only ask it to stop (the frames made until then stay), and 添加 and the controls
// that open a dialog (a file or colour chooser) are disabled; the dialog closes once the
// run has ended whole or stopped, after any dialog still open over it, and stays open
// after a refusal or a failure (its message said why). The dialog's reject() asks
// stopInstead() first.
class EffectAddGuard {
public:
    explicit EffectAddGuard(EffectsHost& host) : host_(host) {}
    bool running() const { return running_; }
    // True, having asked the run to stop, while a run goes.
    bool stopInstead();
    // The dialog's controls that open a dialog: disabled while a run goes.
    void setDialogOpeners(std::initializer_list<QWidget*> openers) { openers_.assign(openers); }
    // `start` starts the run with `add` disabled, handing it what to call when the run has
    // ended; false when it was refused and nothing started.
    void run(QDialog* dialog, QPushButton* add, const std::function<bool(EffectEnded ended)>& start);

private:
    void setRunning(QPushButton* add, bool running);

    EffectsHost& host_;
    bool running_ = false;
    std::vector<QWidget*> openers_;
};
