// SPDX-License-Identifier: GPL-3.0-or-later
// A plain text edit box that takes only text from the clipboard and from drops. Qt's own
// paste hands the clipboard's data to code that fails on data of no format at all (an
// empty clipboard on X11, whose owner is gone): here such data, and data without text,
// insert nothing.
#pragma once

#include <QPlainTextEdit>

class PlainTextBox : public QPlainTextEdit {
public:
    explicit PlainTextBox(QWidget* parent = nullptr);
    PlainTextBox(const QString& text, QWidget* parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
