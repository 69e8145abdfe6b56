// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/typing_effect_dialog.h"

#include "board/board_state.h"
#include "effects/effect_run.h"
#include "effects/effects_host.h"
#include "platform/plain_text_box.h"
#include "platform/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TypingEffectDialog::TypingEffectDialog(EffectsHost& host)
    : EffectDialog(host, "TypingEffectDialog", QStringLiteral("打字效果动画添加"), QSize(391, 283))
{
    const Canvas& board = host.canvases().mainBoard;

    placed(new QLabel(QStringLiteral("文字："), this), "标签1", 10, 10, 40, 20);
    text_ = placed(new PlainTextBox(this), "效果文字框", 55, 10, 325, 80);
    placed(new QLabel(QStringLiteral("位置：x"), this), "标签2", 10, 100, 45, 20);
    position_ = makePositionBoxes(this, host, 55, 100, true);
    placed(new QLabel(QStringLiteral("y"), this), "标签3", 112, 100, 10, 20);
    placed(new QLabel(QStringLiteral("速度："), this), "标签4", 200, 100, 40, 20);
    speed_ = placed(new QLineEdit(host.delayBoxText(), this), "编辑框1", 240, 100, 60, 20);
    placed(new QLabel(QStringLiteral("毫秒"), this), "标签5", 305, 100, 40, 20);

    placed(new QLabel(QStringLiteral("字间距："), this), "标签6", 10, 128, 50, 20);
    letterSpacing_ = placed(new QLineEdit(QStringLiteral("1"), this), "字距框", 60, 128, 40, 20);
    placed(new QLabel(QStringLiteral("像素"), this), "标签7", 105, 128, 30, 20);
    placed(new QLabel(QStringLiteral("行间隔："), this), "标签8", 200, 128, 50, 20);
    lineSpacing_ = placed(new QLineEdit(QStringLiteral("4"), this), "行距框", 250, 128, 40, 20);
    placed(new QLabel(QStringLiteral("像素"), this), "标签9", 295, 128, 30, 20);

    placed(new QLabel(QStringLiteral("字体颜色："), this), "标签10", 10, 156, 60, 20);
    colour_ = placed(new ColourPicker(this), "颜色选择器1", 70, 156, 40, 20);
    colour_->setColourSilently(board.textColour());
    placed(new QLabel(QStringLiteral("字体大小："), this), "标签11", 130, 156, 60, 20);
    size_ = placed(new QLineEdit(QString::number(board.font().size), this), "大小框", 190, 156, 40, 20);
    placed(new QLabel(QStringLiteral("字体名称："), this), "标签12", 10, 184, 60, 20);
    font_ = placed(new QComboBox(this), "组合框2", 70, 184, 130, 20);
    font_->setEditable(true);
    font_->addItems(effectFontNames());
    font_->setCurrentText(board.font().name);

    placed(new QLabel(QStringLiteral("插入位置："), this), "标签13", 10, 212, 60, 20);
    placement_ = makePlacementCombo(
        this, "组合框1", {PlacementMode::insertAfter, PlacementMode::layOver, PlacementMode::appendAtEnd}, 1, host);
    placement_->setGeometry(70, 212, 160, 20);
    keepText_ = placed(new QCheckBox(QStringLiteral("效果帧后每帧必有文字"), this), "选择框1", 240, 212, 150, 20);

    placeAddAndCancel(100, 245, {colour_});
}

TypingRequest TypingEffectDialog::request() const
{
    TypingRequest r;
    r.text = text_->toPlainText();
    r.speedMs = speed_->text();
    r.letterSpacing = letterSpacing_->text();
    r.lineSpacing = lineSpacing_->text();
    r.colour = colour_->colour();
    r.fontSize = size_->text();
    r.fontName = font_->currentText();
    r.placement = placement_->currentText();
    r.textOnLaterFrames = keepText_->isChecked();
    return r;
}

bool TypingEffectDialog::startRun(const EffectEnded& ended)
{
    return addTypingEffect(host_, request(), ended);
}
