// SPDX-License-Identifier: GPL-3.0-or-later
// "变色动画添加": the colour-changing text's window, modeless over the main window.
#pragma once

#include "effects/colour_text_effect.h"
#include "effects/effect_controls.h"
#include "effects/effect_dialog.h"

class EffectsHost;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class ColorTextEffectDialog final : public EffectDialog {
    Q_OBJECT
public:
    // Builds the controls and fills them (initColorTextDialog).
    explicit ColorTextEffectDialog(EffectsHost& host);

    QPlainTextEdit* textBox() const { return text_; }           // 效果文字框
    QLineEdit* xBox() const { return position_.x; }             // 编辑框X
    QLineEdit* yBox() const { return position_.y; }             // 编辑框Y
    QLineEdit* delayBox() const { return delay_; }              // 编辑框1
    QLineEdit* sizeBox() const { return size_; }                // 大小框
    QComboBox* fontBox() const { return font_; }                // 组合框2
    QComboBox* placementBox() const { return placement_; }      // 组合框1
    QLineEdit* colourValueBox() const { return colourValue_; }  // 色值框
    ColourPicker* colourPicker() const { return colour_; }      // 颜色选择器1
    QPushButton* addColourButton() const { return addColour_; } // 按钮3
    QListWidget* colourList() const { return colours_; }        // 列表框1

    // 按钮3: 色值框's text as the list's last item, exactly as typed.
    void addColorValue();
    // 颜色选择器1 changed: the colour, in decimal, as the last item.
    void addPickedColor(Colour colour);
    ColourTextRequest request() const;

private:
    bool startRun(const EffectEnded& ended) override;
    QPlainTextEdit* text_ = nullptr;
    PositionBoxes position_;
    QLineEdit* delay_ = nullptr;
    QLineEdit* size_ = nullptr;
    QComboBox* font_ = nullptr;
    QComboBox* placement_ = nullptr;
    QLineEdit* colourValue_ = nullptr;
    ColourPicker* colour_ = nullptr;
    QPushButton* addColour_ = nullptr;
    QListWidget* colours_ = nullptr;
};

// 特效/变色文字 and the pop-up's 添加变色文字: a new window, shown; returns at once.
inline ColorTextEffectDialog* openColorTextEffectDialog(EffectsHost& host)
{
    return showEffectDialog<ColorTextEffectDialog>(host);
}
