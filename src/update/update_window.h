// SPDX-License-Identifier: GPL-3.0-or-later
// UpdateWindow: the offered version and its notes, 更新 and 暂不更新, and the progress
// of the downloads. Closing it (暂不更新) stops the update: see UpdateCheck.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class Updater;

class UpdateWindow final : public QWidget {
    Q_OBJECT
public:
    // Fills the window from the updater's offer; a forced update begins at once.
    explicit UpdateWindow(Updater& updater);

    QPushButton* updateButton() const { return update_; }
    QPushButton* laterButton() const { return later_; }
    QProgressBar* progressBar() const { return progress_; }
    QTimer* progressTimer() const { return timer_; }

    // 按钮1: 更新 disabled, the progress bar shown and ticking, the first download started.
    void beginUpdate();
    // 时钟1's tick.
    void showProgress();

private:
    QPointer<Updater> updater_;
    QLabel* version_ = nullptr;
    QTextEdit* notes_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* later_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTimer* timer_ = nullptr;
};
