// SPDX-License-Identifier: GPL-3.0-or-later
// The frame panel "帧控制面板": the rows of the frame list, the delay boxes and the
// button that replaces the current frame. Closing it only hides it.
#pragma once

#include "core/frame_list.h"

#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTreeWidget;

class FramePanel final : public QWidget, public FrameRows {
    Q_OBJECT
public:
    explicit FramePanel(QWidget* parent);

    QTreeWidget* frameList() const { return frameList_; }
    QLineEdit* delayBox() const { return delayBox_; }
    QLineEdit* factorBox() const { return factorBox_; }
    QPushButton* replaceButton() const { return replaceButton_; }
    QStatusBar* statusBar() const { return statusBar_; }

    // The menu shown on a right click in the list.
    void setPopupMenu(QMenu* menu) { popup_ = menu; }
    // Run when the panel is closed with its close box (it hides itself).
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    // 0-based selected rows and the current row (-1 when none).
    std::vector<int> selectedRows() const;
    int currentRow() const;
    void removeRow(int row);
    void removeAllRows();

    // FrameRows
    int rowCount() const override;
    void appendRow(const QString& number) override;
    void setRow(int row, const QString& number, const QString& delay, const QString& mark) override;
    void removeLastRow() override;
    void setStatusText(const QString& text) override;
    QString statusText() const;

signals:
    void currentRowChanged(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTreeWidget* frameList_;
    QFrame* shapeBox_;
    QLineEdit* delayBox_;
    QLineEdit* factorBox_;
    QPushButton* replaceButton_;
    QStatusBar* statusBar_;
    QMenu* popup_ = nullptr;
    std::function<void()> onClose_;
};
