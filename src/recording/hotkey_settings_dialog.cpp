// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/hotkey_settings_dialog.h"

#include "core/settings.h"
#include "platform/widgets.h"
#include "recording/hotkeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct Row {
    const char* label;
    const char* labelText;
    const char* box;
    const char* button;
    const char* name; // the hotkey, also its key in "快捷键"
};

constexpr Row kRows[] = {
    {"标签18", "截图快捷键：", "组合框_截图", "按钮12", "截图"},
    {"标签35", "录制快捷键：", "组合框_录制", "按钮13", "录制"},
    {"标签34", "暂停快捷键：", "组合框_暂停", "按钮2", "暂停"},
    {"标签1", "圈选快捷键：", "组合框_圈选", "按钮1", "圈选"},
};

} // namespace

HotkeySettingsDialog::HotkeySettingsDialog(HotkeyHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("HotkeySettingsDialog"));
    setWindowTitle(QStringLiteral("设置"));
    setModal(true);
    auto* group = named(new QGroupBox(QStringLiteral("快捷键设置"), this), "分组框1");
    auto* grid = new QGridLayout(group);
    QStringList items;
    for (int n = 1; n <= 12; ++n)
        items << QStringLiteral("F%1").arg(n);
    items << QStringLiteral("Ctrl+") << QStringLiteral("Alt+");
    int line = 0;
    for (const Row& row : kRows) {
        auto* label = named(new QLabel(QString::fromUtf8(row.labelText), group), row.label);
        auto* box = named(new QComboBox(group), row.box);
        // "Ctrl+" and "Alt+" are only a start: the rest of the key is typed.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(items);
        // Wide enough for a typed key such as "Ctrl+F12", beyond the items.
        box->setMinimumContentsLength(10);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        const HotkeyAction* action = findHotkeyAction(QString::fromUtf8(row.name));
        box->setCurrentText(
            host.settings().read(QString::fromUtf8(kSectionHotkeys), QString::fromUtf8(action->settingKey)));
        auto* button = named(new QPushButton(QStringLiteral("修改"), group), row.button);
        button->setAutoDefault(false);
        const QString name = QString::fromUtf8(row.name);
        connect(button, &QPushButton::clicked, this,
                [this, box, name] { changeHotkey(host_, name, box->currentText()); });
        grid->addWidget(label, line, 0);
        grid->addWidget(box, line, 1);
        grid->addWidget(button, line, 2);
        ++line;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
}

QComboBox* HotkeySettingsDialog::keyBox(const QString& name) const
{
    for (const Row& row : kRows)
        if (name == QString::fromUtf8(row.name))
            return findChild<QComboBox*>(QString::fromUtf8(row.box));
    return nullptr;
}

QPushButton* HotkeySettingsDialog::changeButton(const QString& name) const
{
    for (const Row& row : kRows)
        if (name == QString::fromUtf8(row.name))
            return findChild<QPushButton*>(QString::fromUtf8(row.button));
    return nullptr;
}
