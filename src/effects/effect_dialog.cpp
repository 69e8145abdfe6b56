// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/effect_dialog.h"

#include "effects/effects_host.h"
#include "platform/widgets.h"

#include <QPushButton>

EffectDialog::EffectDialog(EffectsHost& host, const char* name, const QString& title, QSize size)
    : QDialog(host.dialogParent()), host_(host)
{
    setObjectName(QString::fromUtf8(name));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size);
}

void EffectDialog::placeAddAndCancel(int left, int top, std::initializer_list<QWidget*> openers)
{
    add_ = placed(new QPushButton(QStringLiteral("添加"), this), "按钮1", left, top, 80, 28);
    cancel_ = placed(new QPushButton(QStringLiteral("取消"), this), "按钮2", left + 110, top, 80, 28);
    addGuard_.setDialogOpeners(openers);
    connect(add_, &QPushButton::clicked, this,
            [this] { addGuard_.run(this, add_, [this](const EffectEnded& ended) { return startRun(ended); }); });
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
}

void EffectDialog::reject()
{
    if (!addGuard_.stopInstead())
        QDialog::reject();
}
