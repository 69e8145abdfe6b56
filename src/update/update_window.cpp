// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/update_window.h"

#include "platform/widgets.h"
#include "update/updater.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

UpdateWindow::UpdateWindow(Updater& updater) : QWidget(nullptr), updater_(&updater)
{
    setObjectName(QStringLiteral("UpdateWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("自动更新"));
    setFixedSize(363, 230);

    placed(new QLabel(QStringLiteral("检测到最新版本："), this), "透明标签1", 9, 8, 120, 24);
    version_ = placed(new QLabel(QStringLiteral("v"), this), "标签_版本", 136, 8, 127, 24);
    version_->setTextFormat(Qt::PlainText);
    placed(new QLabel(QStringLiteral("更新内容："), this), "透明标签2", 9, 39, 63, 12);
    notes_ = placed(new QTextEdit(this), "超级编辑框1", 6, 54, 344, 88);
    notes_->setReadOnly(true);
    notes_->setAcceptRichText(false);
    notes_->setPlainText(QStringLiteral("无说明"));
    update_ = placed(new QPushButton(QStringLiteral("更新"), this), "按钮1", 92, 151, 60, 28);
    later_ = placed(new QPushButton(QStringLiteral("暂不更新"), this), "按钮2", 220, 151, 60, 28);
    progress_ = placed(new QProgressBar(this), "进度条1", 0, 185, 355, 12);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->hide();
    timer_ = named(new QTimer(this), "时钟1");

    connect(update_, &QPushButton::clicked, this, &UpdateWindow::beginUpdate);
    connect(later_, &QPushButton::clicked, this, &QWidget::close);
    connect(timer_, &QTimer::timeout, this, &UpdateWindow::showProgress);

    const UpdateOffer& offer = updater.plan().offer;
    setWindowTitle(QString::fromUtf8(kUpdateWindowTitle));
    version_->setText(offer.version);
    // Notes are shown as they are, never as markup.
    if (!offer.notes.isEmpty())
        notes_->setPlainText(offer.notes);
    if (offer.isForced())
        beginUpdate();
}

void UpdateWindow::beginUpdate()
{
    update_->setEnabled(false);
    progress_->show();
    timer_->start(1000);
    if (updater_)
        updater_->begin();
}

void UpdateWindow::showProgress()
{
    if (updater_)
        progress_->setValue(updater_->progressPercent());
}
