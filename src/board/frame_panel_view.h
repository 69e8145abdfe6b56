// SPDX-License-Identifier: GPL-3.0-or-later
// The frame operations' view of the frame panel and the main window. It also watches the
// main window's close so that a loop letting events through ends before the window goes.
#pragma once

#include "core/frame_ops.h"

#include <QObject>
#include <QPointer>

class FramePanel;
class MainWindow;

class FramePanelView final : public QObject, public FrameOpsView {
public:
    explicit FramePanelView(MainWindow& window);

    int currentRow() const override;
    std::vector<int> selectedRows() const override;
    int rowCount() const override;
    void setCurrentRow(int row) override;
    QString delayCell(int row) const override;
    void setDelayCell(int row, const QString& text) override;
    FrameRows& rows() override;
    void refreshRows() override;
    void rebuildRows() override;
    void showFramePicture(int frame) override;
    bool letEventsThrough() override;

    bool closing() const { return closing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FramePanel* panel() const;

    MainWindow& window_;
    bool closing_ = false;
};
