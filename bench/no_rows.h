// SPDX-License-Identifier: GPL-3.0-or-later
// A frame list for benchmarks that run without the frame panel: it shows nothing.
#pragma once

#include "core/frame_list_view.h"

class NoRows final : public FrameListView {
public:
    int rowCount() const override { return 0; }
    int currentRow() const override { return -1; }
    std::vector<int> selectedRows() const override { return {}; }
    void setCurrentRow(int) override {}
    void appendRow(const QString&) override {}
    void setRow(int, const QString&, const QString&, const QString&) override {}
    QString delayCell(int) const override { return {}; }
    void setDelayCell(int, const QString&) override {}
    void removeRow(int) override {}
    void removeLastRow() override {}
    void removeAllRows() override {}
    void setStatusText(const QString&) override {}
    QByteArray boardPicture() override { return {}; }
    void showFramePicture(int) override {}
    void clearBoardPicture() override {}
};
