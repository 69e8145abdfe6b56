// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QPlainTextEdit;

// "使用说明": the usage text in one edit box that fills the window.
class UsageWindow final : public QWidget {
    Q_OBJECT
public:
    explicit UsageWindow(QWidget* parent);
    QPlainTextEdit* textBox() const { return text_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPlainTextEdit* text_;
};

// The usage text shown in the window.
QString usageText();
