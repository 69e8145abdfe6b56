// SPDX-License-Identifier: GPL-3.0-or-later
// "动画保存": the output format, its options, and 保存钮.
#pragma once

#include "export/save_animation.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <vector>

class ExportHost;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class SaveAnimationDialog final : public QDialog {
    Q_OBJECT
public:
    // Builds the controls and fills them from the recording panel and the settings file.
    explicit SaveAnimationDialog(ExportHost& host);

    // The format's button in 分组框1, as its entry describes it.
    QRadioButton* formatButton(AnimationFormat format) const { return formats_[size_t(format)]; }
    QComboBox* frameFormatBox() const { return frameFormat_; } // 保存格式框
    QComboBox* loopBox() const { return loops_; }              // 次数框
    QCheckBox* ditherCheck() const { return dither_; }         // 选择框_算法
    QCheckBox* interlaceCheck() const { return interlace_; }   // 选择框_交错
    QLineEdit* frameRateBox() const { return frameRate_; }     // 帧频框
    QCheckBox* newSoundCheck() const { return newSound_; }     // 新配音_选框
    QPushButton* saveButton() const { return save_; }          // 保存钮
    QPushButton* cancelButton() const { return cancel_; }      // 按钮1

    // Switches the options as the format's entry says.
    void selectFormat(AnimationFormat format);
    // 按钮1: closes the dialog.
    void closeSaveAnimationDialog();
    // The dialog's choices as 保存钮 hands them on.
    SaveAnimationRequest request() const;
    // Whether a save started here is still running.
    bool saving() const { return saving_; }

    // Esc, the close box and 按钮1: while a save started here runs they stop it and the
    // dialog stays open; otherwise they close it.
    void reject() override;

private:
    void createControls();
    void initSaveAnimationDialog();
    void saveFrameFormatOption();
    void saveDitherOption();
    void saveInterlaceOption();

    ExportHost& host_;
    QGroupBox* group_ = nullptr;
    std::vector<QRadioButton*> formats_; // in AnimationFormat order
    QComboBox* frameFormat_ = nullptr;
    QComboBox* loops_ = nullptr;
    QCheckBox* dither_ = nullptr;
    QCheckBox* interlace_ = nullptr;
    QLineEdit* frameRate_ = nullptr;
    QCheckBox* newSound_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // 选择框_算法 as the thread that writes asks it, frame by frame.
    std::shared_ptr<std::atomic<bool>> ditherNow_ = std::make_shared<std::atomic<bool>>(false);
    bool saving_ = false;
};

// 文件/保存动画: the dialog, modal over the main window, made anew each time.
void openSaveAnimationDialog(ExportHost& host);
