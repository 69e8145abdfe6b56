// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog "设置": the four user keys, each in a box the user can type into, taken
// by its "修改" button. It closes with its window's close box.
#pragma once

#include <QDialog>

class HotkeyHost;
class QComboBox;
class QPushButton;

class HotkeySettingsDialog final : public QDialog {
    Q_OBJECT
public:
    HotkeySettingsDialog(HotkeyHost& host, QWidget* parent = nullptr);

    // By the hotkey's name ("截图", "录制", "暂停", "圈选").
    QComboBox* keyBox(const QString& name) const;
    QPushButton* changeButton(const QString& name) const;

private:
    HotkeyHost& host_;
};
