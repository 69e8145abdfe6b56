// SPDX-License-Identifier: GPL-3.0-or-later
// What every effect's window shares: modeless over the main window, deleted when closed,
// its 添加 (按钮1) that starts the run and its 取消 (按钮2), and the stop of a run when the
// window is closed while it goes (EffectAddGuard).
#pragma once

#include "effects/effect_controls.h"

#include <QDialog>

#include <initializer_list>

class EffectsHost;
class QPushButton;

class EffectDialog : public QDialog {
public:
    QPushButton* addButton() const { return add_; }       // 按钮1
    QPushButton* cancelButton() const { return cancel_; } // 按钮2

    // While a run goes, closing the window, 取消 and Esc stop the run; the window closes
    // when it has.
    void reject() override;

protected:
    // Named `name` (its object name), titled `title`, of the fixed size given.
    EffectDialog(EffectsHost& host, const char* name, const QString& title, QSize size);

    // 添加 at (left, top) and 取消 110 pixels to its right, both 80 x 28; `openers` are the
    // controls that open a dialog, disabled while a run goes.
    void placeAddAndCancel(int left, int top, std::initializer_list<QWidget*> openers);
    // 添加 was clicked: starts the run with what to call when it has ended; false when it
    // was refused and nothing started.
    virtual bool startRun(const EffectEnded& ended) = 0;

    EffectsHost& host_;

private:
    QPushButton* add_ = nullptr;
    QPushButton* cancel_ = nullptr;
    EffectAddGuard addGuard_{host_};
};

// A new window of the effect, shown; returns at once.
template <class Dialog>
Dialog* showEffectDialog(EffectsHost& host)
{
    auto* dialog = new Dialog(host);
    dialog->show();
    return dialog;
}
