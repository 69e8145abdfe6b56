// SPDX-License-Identifier: GPL-3.0-or-later
// "打字效果动画添加": the typing effect's window, modeless over the main window.
#pragma once

#include "effects/effect_controls.h"
#include "effects/effect_dialog.h"
#include "effects/typing_effect.h"

class EffectsHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TypingEffectDialog final : public EffectDialog {
    Q_OBJECT
public:
    // Builds the controls and fills them (initTypingDialog).
    explicit TypingEffectDialog(EffectsHost& host);

    QPlainTextEdit* textBox() const { return text_; }              // 效果文字框
    QLineEdit* xBox() const { return position_.x; }                // 编辑框X
    QLineEdit* yBox() const { return position_.y; }                // 编辑框Y
    QLineEdit* speedBox() const { return speed_; }                 // 编辑框1
    QLineEdit* letterSpacingBox() const { return letterSpacing_; } // 字距框
    QLineEdit* lineSpacingBox() const { return lineSpacing_; }     // 行距框
    ColourPicker* colourPicker() const { return colour_; }         // 颜色选择器1
    QLineEdit* sizeBox() const { return size_; }                   // 大小框
    QComboBox* fontBox() const { return font_; }                   // 组合框2
    QComboBox* placementBox() const { return placement_; }         // 组合框1
    QCheckBox* keepTextCheck() const { return keepText_; }         // 选择框1

    TypingRequest request() const;

private:
    bool startRun(const EffectEnded& ended) override;
    QPlainTextEdit* text_ = nullptr;
    PositionBoxes position_;
    QLineEdit* speed_ = nullptr;
    QLineEdit* letterSpacing_ = nullptr;
    QLineEdit* lineSpacing_ = nullptr;
    ColourPicker* colour_ = nullptr;
    QLineEdit* size_ = nullptr;
    QComboBox* font_ = nullptr;
    QComboBox* placement_ = nullptr;
    QCheckBox* keepText_ = nullptr;
};

// 特效/打字效果 and the pop-up's 添加打字效果: a new window, shown; returns at once.
inline TypingEffectDialog* openTypingEffectDialog(EffectsHost& host)
{
    return showEffectDialog<TypingEffectDialog>(host);
}
