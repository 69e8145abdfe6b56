// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

// Calls `chosen` with the item's index when the user chooses an item of one of the
// panel's boxes (from its list, or with the arrow keys or the wheel), but not when typing
// in it ends (focus leaves it, Enter) on a text equal to an item, which QComboBox also
// announces as `activated`: a typed text is used, not saved.
void onItemChosen(QComboBox* box, QObject* context, std::function<void(int)> chosen);

// "录制面板": the recording options and the record, pause and play buttons.
// Closing it only hides it. The buttons' captions carry the recording state.
class RecordingPanel final : public QWidget {
    Q_OBJECT
public:
    explicit RecordingPanel(QWidget* parent);
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    QPushButton* recordButton() const { return record_; }    // 录制钮
    QPushButton* pauseButton() const { return pause_; }      // 暂停钮
    QPushButton* playButton() const { return play_; }        // 播放钮
    QComboBox* rateBox() const { return rate_; }             // 组合框_秒帧
    QComboBox* frameLimitBox() const { return frameLimit_; } // 组合框_帧数
    QComboBox* sizeLimitBox() const { return sizeLimit_; }   // 限大小
    QComboBox* formatBox() const { return format_; }         // 录制格式框
    QCheckBox* cursorCheck() const { return cursor_; }       // 选择框_记光标
    QCheckBox* boardOnlyCheck() const { return boardOnly_; } // 选择框_录画板
    QCheckBox* soundCheck() const { return sound_; }         // 选择框_录音
    QCheckBox* loopCheck() const { return loop_; }           // 选择框_循环

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> onClose_;
    QGroupBox* group_;
    QPushButton* record_;
    QPushButton* pause_;
    QPushButton* play_;
    QComboBox* rate_;
    QComboBox* frameLimit_;
    QComboBox* sizeLimit_;
    QComboBox* format_;
    QCheckBox* cursor_;
    QCheckBox* boardOnly_;
    QCheckBox* sound_;
    QCheckBox* loop_;
};
