// SPDX-License-Identifier: GPL-3.0-or-later
// "动态显示图片效果添加": the picture motion effect's window, modeless over the main window.
#pragma once

#include "effects/effect_controls.h"
#include "effects/effect_dialog.h"
#include "effects/picture_motion_effect.h"

#include <vector>

class EffectsHost;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class PictureMotionEffectDialog final : public EffectDialog {
    Q_OBJECT
public:
    // Builds the controls and fills them (initMotionDialog).
    explicit PictureMotionEffectDialog(EffectsHost& host);

    QLineEdit* pathBox() const { return path_; }             // 路径框
    QPushButton* openButton() const { return open_; }        // 按钮3
    QLineEdit* xBox() const { return position_.x; }          // 编辑框X
    QLineEdit* yBox() const { return position_.y; }          // 编辑框Y
    QComboBox* presetBox() const { return preset_; }         // 组合框1
    QLineEdit* framesBox() const { return frames_; }         // 帧数框
    QLineEdit* timeBox() const { return time_; }             // 编辑框
    QComboBox* backgroundBox() const { return background_; } // 组合框2
    ColourPicker* colourPicker() const { return colour_; }   // 颜色选择器1
    QComboBox* placementBox() const { return placement_; }   // 组合框3
    QRadioButton* modeButton(MotionMode mode) const;

    // 组合框1 item chosen: the position boxes take the preset's anchor.
    void chooseMotionPosition(const QString& item);
    // 按钮3: the picture-open dialog; a chosen file goes into 路径框.
    void openMotionPicture();
    MotionRequest request() const;

private:
    bool startRun(const EffectEnded& ended) override;
    QLineEdit* path_ = nullptr;
    QPushButton* open_ = nullptr;
    PositionBoxes position_;
    QComboBox* preset_ = nullptr;
    QLineEdit* frames_ = nullptr;
    QLineEdit* time_ = nullptr;
    QComboBox* background_ = nullptr;
    ColourPicker* colour_ = nullptr;
    QComboBox* placement_ = nullptr;
    QGroupBox* modesGroup_ = nullptr;
    std::vector<QRadioButton*> modes_;
};

// 特效/动态显示图片 and the pop-up's 添加动态显示图片效果: a new window, shown; returns at once.
inline PictureMotionEffectDialog* openPictureMotionEffectDialog(EffectsHost& host)
{
    return showEffectDialog<PictureMotionEffectDialog>(host);
}
