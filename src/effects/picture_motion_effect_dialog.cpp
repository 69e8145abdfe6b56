// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/picture_motion_effect_dialog.h"

#include "board/board_state.h"
#include "core/core_state.h"
#include "effects/effects_host.h"
#include "platform/widgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString kColourBackground = QStringLiteral("颜色");

} // namespace

PictureMotionEffectDialog::PictureMotionEffectDialog(EffectsHost& host)
    : EffectDialog(host, "PictureMotionEffectDialog", QStringLiteral("动态显示图片效果添加"), QSize(391, 325))
{
    WorkBoards& canvases = host.canvases();

    placed(new QLabel(QStringLiteral("图片："), this), "标签1", 10, 10, 40, 20);
    path_ = placed(new QLineEdit(this), "路径框", 50, 10, 270, 20);
    open_ = placed(new QPushButton(QStringLiteral("打开."), this), "按钮3", 325, 8, 55, 24);

    placed(new QLabel(QStringLiteral("位置：x"), this), "标签2", 10, 38, 45, 20);
    position_ = makePositionBoxes(this, host, 55, 38, false);
    placed(new QLabel(QStringLiteral("y"), this), "标签3", 112, 38, 10, 20);
    preset_ = placed(new QComboBox(this), "组合框1", 185, 38, 100, 20);
    preset_->addItems(motionPresetItems());
    preset_->setCurrentText(QStringLiteral("画板中心"));

    placed(new QLabel(QStringLiteral("使用帧数："), this), "标签4", 10, 66, 60, 20);
    frames_ = placed(new QLineEdit(QStringLiteral("10"), this), "帧数框", 70, 66, 50, 20);
    placed(new QLabel(QStringLiteral("显示速度："), this), "标签5", 140, 66, 60, 20);
    time_ = placed(new QLineEdit(QStringLiteral("1000"), this), "编辑框", 200, 66, 60, 20);
    placed(new QLabel(QStringLiteral("毫秒"), this), "标签6", 265, 66, 40, 20);

    placed(new QLabel(QStringLiteral("背景："), this), "标签7", 10, 94, 40, 20);
    background_ = placed(new QComboBox(this), "组合框2", 50, 94, 90, 20);
    background_->addItems({kColourBackground, QStringLiteral("画板图片")});
    colour_ = placed(new ColourPicker(this), "颜色选择器1", 150, 94, 40, 20);
    colour_->setColourSilently(canvases.compositeBoard.backgroundColour());
    placed(new QLabel(QStringLiteral("插入位置："), this), "标签8", 200, 94, 60, 20);
    placement_ =
        makePlacementCombo(this, "组合框3", {PlacementMode::insertBefore, PlacementMode::appendAtEnd}, 0, host);
    placement_->setGeometry(260, 94, 120, 20);

    modesGroup_ = placed(new QGroupBox(QStringLiteral("效果"), this), "分组框1", 10, 122, 370, 150);
    int i = 0;
    for (const MotionModeEntry& entry : motionModes()) {
        auto* button = placed(new QRadioButton(QString::fromUtf8(entry.caption), modesGroup_), entry.control,
                              10 + (i % 4) * 90, 20 + (i / 4) * 30, 88, 24);
        modes_.push_back(button);
        ++i;
    }
    modes_.front()->setChecked(true);

    placeAddAndCancel(100, 285, {open_, colour_});
    connect(preset_, &QComboBox::textActivated, this, [this](const QString& item) { chooseMotionPosition(item); });
    connect(open_, &QPushButton::clicked, this, [this] { openMotionPicture(); });
}

QRadioButton* PictureMotionEffectDialog::modeButton(MotionMode mode) const
{
    for (size_t i = 0; i < motionModes().size(); ++i)
        if (motionModes()[i].mode == mode)
            return modes_[i];
    return nullptr;
}

void PictureMotionEffectDialog::chooseMotionPosition(const QString& item)
{
    const Canvas& composite = host_.canvases().compositeBoard;
    if (const std::optional<QPoint> p = motionPresetPoint(item, composite.width(), composite.height())) {
        position_.x->setText(QString::number(p->x()));
        position_.y->setText(QString::number(p->y()));
    }
}

void PictureMotionEffectDialog::openMotionPicture()
{
    QString path;
    if (host_.services().commonDialog->showFileDialog(FileDialogKind::open, kPictureFileFilter, path))
        path_->setText(path);
}

MotionRequest PictureMotionEffectDialog::request() const
{
    MotionRequest r;
    r.path = path_->text();
    r.x = position_.x->text();
    r.y = position_.y->text();
    r.frames = frames_->text();
    r.totalMs = time_->text();
    r.colourBackground = background_->currentText() == kColourBackground;
    r.backgroundColour = colour_->colour();
    r.placement = placement_->currentText();
    // The first checked button, in the table's order.
    for (size_t i = 0; i < modes_.size(); ++i)
        if (modes_[i]->isChecked()) {
            r.mode = motionModes()[i].mode;
            break;
        }
    return r;
}

bool PictureMotionEffectDialog::startRun(const EffectEnded& ended)
{
    return addPictureMotionEffect(host_, request(), ended);
}
