// SPDX-License-Identifier: GPL-3.0-or-later
// Marks of the frame list and the rows of the frame panel that show it.
#pragma once

#include <QString>

class FrameStore;

// The frame panel's list rows (帧列表框) and its status text, as the marks refresh writes them.
class FrameRows {
public:
    virtual ~FrameRows() = default;
    virtual int rowCount() const = 0;
    virtual void appendRow(const QString& number) = 0;
    virtual void setRow(int row, const QString& number, const QString& delay, const QString& mark) = 0;
    virtual void removeLastRow() = 0;
    virtual void setStatusText(const QString& text) = 0; // part 0 of the panel's status bar
};

// Gives frames with equal digests one mark, numbered 1, 2, … by first appearance; with
// rewriteRows the rows are made to show every frame (number, delay, mark). The status text
// becomes "帧数：" + count either way. Returns the marks run together ("12132").
QString refreshFrameMarks(FrameStore& store, FrameRows& rows, bool rewriteRows);
