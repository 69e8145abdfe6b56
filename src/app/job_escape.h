// SPDX-License-Identifier: GPL-3.0-or-later
// Esc stops the running job from any window of the program that does not use the key
// itself. The key goes to the window with the keyboard as it always does; only when
// nothing there took it (a dialog takes it to close, a menu to fold, the recording's
// region to end) is the job asked to stop. So a job started from a menu (打开GIF动画,
// 打开草稿, 保存草稿, 保存所有帧, 添加图片) stops with Esc on the main window or a panel,
// and a job with a dialog of its own stops as its dialog says.
#pragma once

#include <QObject>

class JobService;

class JobEscape final : public QObject {
public:
    // Watches every window of the application from now on, until it goes.
    explicit JobEscape(JobService& jobs, QObject* parent = nullptr);
    ~JobEscape() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    JobService& jobs_;
    bool delivering_ = false;
};
