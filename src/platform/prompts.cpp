// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/prompts.h"

#include "platform/open_dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace {

QMessageBox::Icon toQt(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

int runBox(QWidget* owner, const QString& text, const QString& title, PromptIcon icon,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // Without an owner the box stands over whatever window the user is working in.
    QWidget* parent = owner ? owner : QApplication::activeWindow();
    const OpenDialogScope open;
    QMessageBox box(toQt(icon), title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    static const std::pair<QMessageBox::StandardButton, const char*> captions[] = {{QMessageBox::Yes, "是(&Y)"},
                                                                                   {QMessageBox::No, "否(&N)"},
                                                                                   {QMessageBox::Cancel, "取消"},
                                                                                   {QMessageBox::Ok, "确定"}};
    for (const auto& [button, caption] : captions)
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromUtf8(caption));
    return box.exec();
}

} // namespace

void DialogPrompts::message(const QString& text, const QString& title, PromptIcon icon)
{
    runBox(parent_, text, title, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool DialogPrompts::askYesNo(const QString& text, const QString& title, PromptIcon icon)
{
    return runBox(parent_, text, title, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

PromptAnswer DialogPrompts::askYesNoCancel(const QString& text, const QString& title, PromptIcon icon)
{
    switch (runBox(parent_, text, title, icon, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                   QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        return PromptAnswer::Cancel;
    }
}

std::optional<QString> DialogPrompts::askText(const QString& prompt, const QString& title, const QString& initial)
{
    const OpenDialogScope open;
    QInputDialog dialog(parent_ ? parent_ : QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}
