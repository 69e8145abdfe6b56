// SPDX-License-Identifier: GPL-3.0-or-later
// Controls the effect dialogs share: the placement combo and the position boxes (their
// colour picker is the program's ColourPicker).
#pragma once

#include "effects/placement.h"
#include "platform/canvas.h"
#include "platform/colour_picker.h"

#include <QPushButton>

#include <functional>
#include <initializer_list>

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

// The 添加 of an effect dialog while its run goes: closing the dialog, 取消 or Esc only
// ask the run to stop (the frames made until then stay), and the dialog closes once the
// run has ended. The dialog's reject() asks stopInstead() first.
class EffectAddGuard {
public:
    bool running() const { return running_; }
    // True, having asked the run to stop, while a run goes.
    bool stopInstead();
    // Runs `run` (told how to ask whether to stop) with `add` disabled; the dialog closes
    // when the run ended or was stopped, and stays when the run was refused.
    void run(QDialog* dialog, QPushButton* add, const std::function<bool(const std::function<bool()>& stop)>& run);

private:
    bool running_ = false;
    bool stopAsked_ = false;
};
