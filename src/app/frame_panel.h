// SPDX-License-Identifier: GPL-3.0-or-later
// The frame panel "帧控制面板": the rows of the frame list, the delay boxes and the
// button that replaces the current frame. Closing it only hides it.
#pragma once

#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;

class FramePanel final : public QWidget {
    Q_OBJECT
public:
    explicit FramePanel(QWidget* parent);

    QTreeWidget* frameList() const { return frameList_; }
    QLineEdit* delayBox() const { return delayBox_; }
    QLineEdit* factorBox() const { return factorBox_; }
    QPushButton* replaceButton() const { return replaceButton_; }
    QToolButton* spinUpButton() const { return spinUp_; }
    QToolButton* spinDownButton() const { return spinDown_; }
    QStatusBar* statusBar() const { return statusBar_; }

    // The menu whose items a right click in the list offers.
    void setPopupMenu(QMenu* menu) { popup_ = menu; }
    // A new menu (deleted when it closes) with the items of that menu, without shortcuts;
    // nullptr when there is none.
    QMenu* buildPopupMenu();
    // Run when the panel is closed with its close box (it hides itself).
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    // 0-based selected rows and the current row (-1 when none).
    std::vector<int> selectedRows() const;
    int currentRow() const;
    // Makes a row current and the only selected one, as a click on it does (its frame
    // becomes the current frame).
    void selectRow(int row);
    void removeRow(int row);
    // Removes these rows in one change of the list, however many and wherever they are;
    // none of the rows left is selected. When the current row goes, the row that takes
    // the lowest removed row's place (or the last row) becomes current, announced once.
    void removeRows(std::vector<int> rows);
    void removeAllRows();

    int rowCount() const;
    void appendRow(const QString& number);
    void setRow(int row, const QString& number, const QString& delay, const QString& mark);
    void removeLastRow();
    QString delayCell(int row) const;
    void setDelayCell(int row, const QString& text);
    void setStatusText(const QString& text);
    QString statusText() const;

signals:
    void currentRowChanged(int row);
    // 延迟框 edited by the user (not by the program).
    void delayEdited(const QString& text);
    // 延迟框1's text changed; Enter pressed in it; it lost the focus; its spin button.
    void factorChanged();
    void factorEnterPressed();
    void factorFocusLost();
    void factorSpun(bool up);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTreeWidget* frameList_;
    QFrame* shapeBox_;
    QLineEdit* delayBox_;
    QLineEdit* factorBox_;
    QPushButton* replaceButton_;
    QToolButton* spinUp_;
    QToolButton* spinDown_;
    QStatusBar* statusBar_;
    QMenu* popup_ = nullptr;
    std::function<void()> onClose_;
};
