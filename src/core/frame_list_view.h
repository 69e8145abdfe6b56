// SPDX-License-Identifier: GPL-3.0-or-later
// What the frame commands need of the frame panel's list 帧列表框 (one row per frame,
// columns number, delay and mark; 0-based rows) and of the board that shows the frames.
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

class FrameListView {
public:
    virtual ~FrameListView() = default;

    virtual int rowCount() const = 0;
    virtual int currentRow() const = 0;                // -1 for none
    virtual std::vector<int> selectedRows() const = 0; // in the list's order
    // Makes the row current and the only selected one, as a click on it does: its frame
    // becomes the current frame.
    virtual void setCurrentRow(int row) = 0;
    virtual void appendRow(const QString& number) = 0;
    virtual void setRow(int row, const QString& number, const QString& delay, const QString& mark) = 0;
    virtual QString delayCell(int row) const = 0;
    virtual void setDelayCell(int row, const QString& text) = 0;
    // The same delay text in each of these rows (however many).
    virtual void setDelayCells(const std::vector<int>& rows, const QString& text)
    {
        for (const int row : rows)
            setDelayCell(row, text);
    }
    virtual void removeRow(int row) = 0;
    // Removes these rows (any order) at once, leaving none of the rows left selected.
    virtual void removeRows(std::vector<int> rows)
    {
        std::sort(rows.begin(), rows.end(), std::greater<>());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (const int row : rows)
            removeRow(row);
    }
    virtual void removeLastRow() = 0;
    virtual void removeAllRows() = 0;
    virtual void setStatusText(const QString& text) = 0; // the panel's status bar, part 0
    // After every change of the frame list: "帧数：" + count in the panel's status bar,
    // and whatever else shows the count.
    virtual void showFrameCount(int count) { setStatusText(QStringLiteral("帧数：%1").arg(count)); }

    // The board's picture (background and shapes, the handles taken off) as BMP bytes.
    virtual QByteArray boardPicture() = 0;
    // Frame n (1-based) as the board's whole picture.
    virtual void showFramePicture(int frame) = 0;
    // The board's picture emptied (no frame under the shapes any more).
    virtual void clearBoardPicture() = 0;
};
