// SPDX-License-Identifier: GPL-3.0-or-later
// The frame panel's list as plain rows that remember what they were told.
#pragma once

#include "core/frame_list_view.h"

#include <QStringList>

#include <functional>
#include <vector>

class FakeFrameList final : public FrameListView {
public:
    struct Row {
        QString number, delay, mark;
        int origin = -1; // a test's own tag: which row this was when the test set it up
    };
    std::vector<Row> rows;
    int current = -1;
    std::vector<int> selected;
    std::vector<int> shown; // frames shown as the board's picture
    QString status;
    int rowWrites = 0; // setRow calls: the rows were rewritten
    int rowClears = 0; // removeAllRows calls
    bool boardCleared = false;
    QByteArray board = QByteArray("board picture");
    // Told after every appendRow, with the rows there are then (a test stops a job there).
    std::function<void(int rows)> rowAppended;

    // Rows tagged 1..n.
    void tagRows(int n)
    {
        rows.clear();
        for (int i = 1; i <= n; ++i)
            rows.push_back(Row{QString::number(i), {}, {}, i});
    }
    std::vector<int> origins() const
    {
        std::vector<int> out;
        for (const Row& r : rows)
            out.push_back(r.origin);
        return out;
    }
    QStringList delays() const
    {
        QStringList out;
        for (const Row& r : rows)
            out << r.delay;
        return out;
    }

    int rowCount() const override { return int(rows.size()); }
    int currentRow() const override { return current; }
    std::vector<int> selectedRows() const override { return selected; }
    void setCurrentRow(int row) override
    {
        current = row;
        selected = {row};
    }
    void appendRow(const QString& number) override
    {
        rows.push_back(Row{number, {}, {}});
        if (rowAppended)
            rowAppended(int(rows.size()));
    }
    void setRow(int row, const QString& number, const QString& delay, const QString& mark) override
    {
        ++rowWrites;
        Row& r = rows.at(size_t(row));
        r.number = number;
        r.delay = delay;
        r.mark = mark;
    }
    QString delayCell(int row) const override { return rows.at(size_t(row)).delay; }
    void setDelayCell(int row, const QString& text) override { rows.at(size_t(row)).delay = text; }
    void removeRow(int row) override { rows.erase(rows.begin() + row); }
    void removeLastRow() override { rows.pop_back(); }
    void removeAllRows() override
    {
        ++rowClears;
        rows.clear();
        current = -1;
        selected.clear();
    }
    void setStatusText(const QString& text) override { status = text; }
    QByteArray boardPicture() override { return board; }
    void showFramePicture(int frame) override { shown.push_back(frame); }
    void clearBoardPicture() override { boardCleared = true; }
};
