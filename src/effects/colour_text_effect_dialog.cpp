// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/colour_text_effect_dialog.h"

#include "board/board_state.h"
#include "core/core_state.h"
#include "effects/effect_run.h"
#include "effects/effects_host.h"
#include "platform/plain_text_box.h"
#include "platform/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

ColorTextEffectDialog::ColorTextEffectDialog(EffectsHost& host)
    : EffectDialog(host, "ColorTextEffectDialog", QStringLiteral("变色动画添加"), QSize(391, 357))
{
    const Canvas& board = host.canvases().mainBoard;

    placed(new QLabel(QStringLiteral("变色文字："), this), "标签1", 10, 10, 60, 20);
    text_ = placed(new PlainTextBox(this), "效果文字框", 70, 10, 310, 70);
    placed(new QLabel(QStringLiteral("位置：x"), this), "标签2", 10, 90, 45, 20);
    position_ = makePositionBoxes(this, host, 55, 90, true);
    placed(new QLabel(QStringLiteral("y"), this), "标签3", 112, 90, 10, 20);
    placed(new QLabel(QStringLiteral("延迟："), this), "标签4", 200, 90, 40, 20);
    delay_ = placed(new QLineEdit(host.delayBoxText(), this), "编辑框1", 240, 90, 60, 20);
    placed(new QLabel(QStringLiteral("毫秒"), this), "标签5", 305, 90, 40, 20);

    placed(new QLabel(QStringLiteral("字体大小："), this), "标签6", 10, 118, 60, 20);
    size_ = placed(new QLineEdit(QString::number(board.font().size), this), "大小框", 70, 118, 40, 20);
    placed(new QLabel(QStringLiteral("字体名称："), this), "标签7", 130, 118, 60, 20);
    font_ = placed(new QComboBox(this), "组合框2", 190, 118, 130, 20);
    font_->setEditable(true);
    font_->addItems(effectFontNames());
    font_->setCurrentText(board.font().name);

    placed(new QLabel(QStringLiteral("插入位置："), this), "标签8", 10, 146, 60, 20);
    placement_ = makePlacementCombo(
        this, "组合框1", {PlacementMode::insertAfter, PlacementMode::layOver, PlacementMode::appendAtEnd}, 1, host);
    placement_->setGeometry(70, 146, 160, 20);

    placed(new QLabel(QStringLiteral("颜色："), this), "标签9", 10, 174, 40, 20);
    colourValue_ = placed(new QLineEdit(this), "色值框", 50, 174, 90, 20);
    colour_ = placed(new ColourPicker(this), "颜色选择器1", 145, 174, 40, 20);
    colour_->setColourSilently(board.textColour());
    addColour_ = placed(new QPushButton(QStringLiteral("添加"), this), "按钮3", 195, 172, 60, 24);
    placed(new QLabel(QStringLiteral("变色列表："), this), "标签10", 10, 202, 60, 20);
    colours_ = placed(new QListWidget(this), "列表框1", 70, 202, 180, 100);

    placeAddAndCancel(100, 315, {colour_});
    connect(addColour_, &QPushButton::clicked, this, [this] { addColorValue(); });
    connect(colour_, &ColourPicker::colourPicked, this, [this](Colour c) { addPickedColor(c); });
}

void ColorTextEffectDialog::addColorValue()
{
    if (colourValue_->text().isEmpty()) {
        host_.services().prompts->message(QStringLiteral("请输入要变的颜色值"));
        return;
    }
    colours_->addItem(colourValue_->text());
}

void ColorTextEffectDialog::addPickedColor(Colour colour)
{
    colours_->addItem(QString::number(colour));
}

ColourTextRequest ColorTextEffectDialog::request() const
{
    ColourTextRequest r;
    r.text = text_->toPlainText();
    r.delayMs = delay_->text();
    r.fontSize = size_->text();
    r.fontName = font_->currentText();
    r.placement = placement_->currentText();
    for (int i = 0; i < colours_->count(); ++i)
        r.colours << colours_->item(i)->text();
    return r;
}

bool ColorTextEffectDialog::startRun(const EffectEnded& ended)
{
    return addColorTextEffect(host_, request(), ended);
}
