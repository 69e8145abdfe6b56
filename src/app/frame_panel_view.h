// SPDX-License-Identifier: GPL-3.0-or-later
// The frame list as the frame commands see it: the frame panel's list and status bar
// (nothing while the panel does not exist) and the main window's board.
#pragma once

#include "core/frame_list_view.h"

class MainWindow;

class FramePanelView final : public FrameListView {
public:
    explicit FramePanelView(MainWindow& window) : window_(window) {}

    int rowCount() const override;
    int currentRow() const override;
    std::vector<int> selectedRows() const override;
    void setCurrentRow(int row) override;
    void appendRow(const QString& number) override;
    void setRow(int row, const QString& number, const QString& delay, const QString& mark) override;
    QString delayCell(int row) const override;
    void setDelayCell(int row, const QString& text) override;
    void setDelayCells(const std::vector<int>& rows, const QString& text) override;
    void removeRow(int row) override;
    void removeRows(std::vector<int> rows) override;
    void removeLastRow() override;
    void removeAllRows() override;
    void setStatusText(const QString& text) override;
    void showFrameCount(int count) override;
    QByteArray boardPicture() override;
    void showFramePicture(int frame) override;
    void clearBoardPicture() override;

private:
    MainWindow& window_;
};
