// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/recording_panel.h"

#include "core/picture_format.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

// Set on a box from the end of typing until control returns to the event loop.
constexpr char kTypingEnded[] = "tamberlyTypingEnded";

QComboBox* comboBox(QWidget* parent, const char* name, QStringList items, bool editable, QRect geometry)
{
    auto* box = named(new QComboBox(parent), name);
    if (editable) {
        // Told before the box itself, which then activates an item equal to the text.
        auto* edit = new QLineEdit(box);
        QObject::connect(edit, &QLineEdit::editingFinished, box, [box] {
            box->setProperty(kTypingEnded, true);
            QTimer::singleShot(0, box, [box] { box->setProperty(kTypingEnded, false); });
        });
        box->setLineEdit(edit);
        // No completion turns a typed "1" into the item "100".
        box->setCompleter(nullptr);
    }
    // A typed text is used as it is; it does not become an item.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setGeometry(geometry);
    return box;
}

QLabel* label(QWidget* parent, const QString& text, QRect geometry)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

} // namespace

void onItemChosen(QComboBox* box, QObject* context, std::function<void(int)> chosen)
{
    QObject::connect(box, &QComboBox::activated, context, [box, chosen = std::move(chosen)](int index) {
        if (!box->property(kTypingEnded).toBool())
            chosen(index);
    });
}

RecordingPanel::RecordingPanel(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("RecordingPanel"));
    setWindowTitle(QStringLiteral("录制面板"));
    resize(420, 150);

    group_ = named(new QGroupBox(QStringLiteral("录制选项"), this), "分组框2");
    group_->setGeometry(6, 4, 318, 140);

    label(group_, QStringLiteral("每秒帧数："), QRect(8, 20, 64, 22));
    rate_ = comboBox(group_, "组合框_秒帧", {"1", "2", "3", "5", "10", "20", "25", "50", "100", QStringLiteral("自定")},
                     true, QRect(72, 20, 70, 22));
    label(group_, QStringLiteral("录制帧数："), QRect(160, 20, 64, 22));
    frameLimit_ = comboBox(group_, "组合框_帧数", {QStringLiteral("不限"), "5", "10", "20", "50", "100", "1000"}, true,
                           QRect(224, 20, 80, 22));
    label(group_, QStringLiteral("限定大小："), QRect(8, 48, 64, 22));
    sizeLimit_ = comboBox(group_, "限大小", {QStringLiteral("不限"), "50", "100", "200", "300", "500", "1024"}, true,
                          QRect(72, 48, 66, 22));
    label(group_, QStringLiteral("Mb"), QRect(140, 48, 20, 22));
    label(group_, QStringLiteral("转换格式："), QRect(160, 48, 64, 22));
    format_ = comboBox(group_, "录制格式框", pictureFormatCaptions(), false, QRect(224, 48, 80, 22));

    cursor_ = named(new QCheckBox(QStringLiteral("记录光标"), group_), "选择框_记光标");
    cursor_->setGeometry(8, 80, 140, 22);
    boardOnly_ = named(new QCheckBox(QStringLiteral("录本画板"), group_), "选择框_录画板");
    boardOnly_->setGeometry(160, 80, 140, 22);
    sound_ = named(new QCheckBox(QStringLiteral("录制声音"), group_), "选择框_录音");
    sound_->setGeometry(8, 108, 140, 22);
    loop_ = named(new QCheckBox(QStringLiteral("循环播放"), group_), "选择框_循环");
    loop_->setGeometry(160, 108, 140, 22);

    record_ = named(new QPushButton(QStringLiteral("录制(&L)"), this), "录制钮");
    record_->setGeometry(334, 12, 78, 36);
    pause_ = named(new QPushButton(QStringLiteral("暂停(&T)"), this), "暂停钮");
    pause_->setGeometry(334, 56, 78, 36);
    pause_->setEnabled(false);
    play_ = named(new QPushButton(QStringLiteral("播放(&B)"), this), "播放钮");
    play_->setGeometry(334, 100, 78, 36);
}

void RecordingPanel::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
    if (onClose_)
        onClose_();
}
