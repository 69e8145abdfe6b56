// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

// "录制面板": the recording options and the record, pause and play buttons.
// Closing it only hides it.
class RecordingPanel final : public QWidget {
    Q_OBJECT
public:
    explicit RecordingPanel(QWidget* parent);
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> onClose_;
};
