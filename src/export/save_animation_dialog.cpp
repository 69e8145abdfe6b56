// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/save_animation_dialog.h"

#include "core/core_state.h"
#include "core/picture_format.h"
#include "export/export_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

template <typename W>
W* placed(W* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

SaveAnimationDialog::SaveAnimationDialog(ExportHost& host) : QDialog(host.dialogParent()), host_(host)
{
    setObjectName(QStringLiteral("SaveAnimationDialog"));
    setWindowTitle(QStringLiteral("动画保存"));
    setFixedSize(329, 239);
    createControls();
    initSaveAnimationDialog();
    // Connected after the filling, so opening the dialog writes nothing.
    connect(frameFormat_, &QComboBox::currentIndexChanged, this, [this] { saveFrameFormatOption(); });
    connect(dither_, &QCheckBox::clicked, this, [this] { saveDitherOption(); });
    ditherNow_->store(dither_->isChecked());
    connect(dither_, &QCheckBox::toggled, this, [flag = ditherNow_](bool on) { flag->store(on); });
    connect(interlace_, &QCheckBox::clicked, this, [this] { saveInterlaceOption(); });
    for (const AnimationFormatEntry& entry : animationFormats())
        connect(formatButton(entry.format), &QRadioButton::clicked, this,
                [this, format = entry.format] { selectFormat(format); });
    connect(save_, &QPushButton::clicked, this, [this] {
        const QPointer<SaveAnimationDialog> alive(this);
        if (saveAnimation(host_, request(), [alive] {
                if (alive)
                    alive->saving_ = false;
            }))
            saving_ = true;
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { closeSaveAnimationDialog(); });
}

void SaveAnimationDialog::createControls()
{
    group_ = placed(new QGroupBox(QStringLiteral("选择动画格式"), this), "分组框1", 8, 8, 308, 43);
    // One button a format, made (and so tabbed through) in the table's order.
    for (const AnimationFormatEntry& entry : animationFormats())
        formats_.push_back(placed(new QRadioButton(QString::fromUtf8(entry.caption), group_), entry.control,
                                  entry.buttonLeft, 17, 72, 20));
    formatButton(AnimationFormat::gif)->setChecked(true);

    placed(new QLabel(QStringLiteral("帧图片格式："), this), "标签26", 11, 57, 72, 20);
    frameFormat_ = placed(new QComboBox(this), "保存格式框", 86, 58, 55, 20);
    frameFormat_->addItems(pictureFormatCaptions(PictureFormat::gif));

    placed(new QLabel(QStringLiteral("播放次数："), this), "标签27", 149, 59, 60, 20);
    loops_ = placed(new QComboBox(this), "次数框", 211, 59, 80, 20);
    loops_->setEditable(true);
    loops_->addItems({QStringLiteral("无限次"), QStringLiteral("禁止循环")});
    loops_->setCurrentIndex(0);

    dither_ = placed(new QCheckBox(QStringLiteral("抖动算法"), this), "选择框_算法", 10, 80, 72, 20);
    interlace_ = placed(new QCheckBox(QStringLiteral("Interlace交错"), this), "选择框_交错", 100, 80, 100, 20);

    placed(new QLabel(QStringLiteral("帧率："), this), "标签1", 10, 103, 32, 24);
    frameRate_ = placed(new QLineEdit(QStringLiteral("12"), this), "帧频框", 48, 103, 40, 20);
    frameRate_->setEnabled(false);
    newSound_ = placed(new QCheckBox(QStringLiteral("添加新配音"), this), "新配音_选框", 100, 105, 82, 20);
    newSound_->setEnabled(false);

    save_ = placed(new QPushButton(QStringLiteral("保存(&S)"), this), "保存钮", 58, 153, 80, 32);
    cancel_ = placed(new QPushButton(QStringLiteral("取消"), this), "按钮1", 188, 153, 80, 32);
}

void SaveAnimationDialog::initSaveAnimationDialog()
{
    if (const std::optional<QString> rate = host_.recordingRateText())
        frameRate_->setText(*rate);
    const Settings* settings = host_.services().settings.get();
    if (!settings)
        return;
    const int item = frameFormat_->findText(settings->read(kSectionRecording, kKeySaveFrameFormat));
    if (item >= 0)
        frameFormat_->setCurrentIndex(item);
    if (settings->readBool(kSectionRecording, kKeyDither))
        dither_->setChecked(true);
    if (settings->readBool(kSectionRecording, kKeyInterlace))
        interlace_->setChecked(true);
}

void SaveAnimationDialog::saveFrameFormatOption()
{
    if (Settings* settings = host_.services().settings.get())
        settings->write(kSectionRecording, kKeySaveFrameFormat, frameFormat_->currentText());
}

void SaveAnimationDialog::saveDitherOption()
{
    if (Settings* settings = host_.services().settings.get())
        settings->writeBool(kSectionRecording, kKeyDither, dither_->isChecked());
}

void SaveAnimationDialog::saveInterlaceOption()
{
    if (Settings* settings = host_.services().settings.get())
        settings->writeBool(kSectionRecording, kKeyInterlace, interlace_->isChecked());
}

void SaveAnimationDialog::selectFormat(AnimationFormat format)
{
    const AnimationFormatEntry& entry = animationFormatEntry(format);
    const auto apply = [](OptionSwitch how, std::initializer_list<QWidget*> widgets) {
        if (how == OptionSwitch::kept)
            return;
        for (QWidget* widget : widgets)
            widget->setEnabled(how == OptionSwitch::on);
    };
    apply(entry.gifOptions, {loops_, dither_, interlace_});
    apply(entry.frameFormat, {frameFormat_});
    apply(entry.frameRate, {frameRate_});
    apply(entry.newSound, {newSound_});
}

void SaveAnimationDialog::closeSaveAnimationDialog()
{
    reject();
}

void SaveAnimationDialog::reject()
{
    if (saving_ && host_.services().jobs.busy()) {
        host_.services().jobs.stop();
        return;
    }
    QDialog::reject();
}

SaveAnimationRequest SaveAnimationDialog::request() const
{
    SaveAnimationRequest r;
    // The buttons are exclusive: one of them is always checked.
    for (const AnimationFormatEntry& entry : animationFormats())
        if (formatButton(entry.format)->isChecked())
            r.format = entry.format;
    r.frameFormat = pictureFormatFromNumber(frameFormat_->currentIndex()).value_or(PictureFormat::asCaptured);
    r.loopText = loops_->currentText();
    r.interlaced = interlace_->isChecked();
    r.dither = [dither = ditherNow_] { return dither->load(); };
    r.newSound = newSound_->isChecked();
    r.frameRateText = frameRate_->text();
    return r;
}

void openSaveAnimationDialog(ExportHost& host)
{
    SaveAnimationDialog dialog(host);
    dialog.setModal(true);
    dialog.exec();
}
