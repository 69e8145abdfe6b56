// SPDX-License-Identifier: GPL-3.0-or-later
// The board host over the main window's controls: 文字框, the pop-up menu "弹出", the
// spray timer, the toolbar 工具条1 and the question boxes.
#pragma once

#include "board/board_host.h"

#include <QPointer>

class MainWindow;
class QActionGroup;

class WindowBoardHost final : public BoardHost {
public:
    explicit WindowBoardHost(MainWindow& window);

    bool textBoxVisible() const override;
    QRect textBoxGeometry() const override;
    void setTextBoxGeometry(const QRect& geometry) override;
    QString textBoxText() const override;
    void setTextBoxText(const QString& text) override;
    void showTextBox() override;
    void hideTextBox() override;
    void focusTextBox() override;
    void captureMouse(bool on) override;
    bool askYesNo(const QString& question) override;
    void openBoardPopupMenu() override;
    void focusMainWindow() override;
    void stopSprayTimer() override;
    void showToolChosen(int index) override;
    QPoint boardScreenOrigin() const override;
    void chooseEraser() override;
    void hideEraserControls() override;
    void cropFramesToBand(const Rect& band) override;

    void setToolGroup(QActionGroup* group) { tools_ = group; }

private:
    MainWindow& window_;
    QPointer<QActionGroup> tools_;
};
