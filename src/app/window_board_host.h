// SPDX-License-Identifier: GPL-3.0-or-later
// The board host over the main window's controls: 文字框, the pop-up menu "弹出", the
// toolbar 工具条1, the eraser outline and the question boxes.
#pragma once

#include "board/board_host.h"

#include <QPointer>

class BoardSizeLink;
class MainWindow;
class PropertiesLink;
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
    bool askYesNo(const QString& question) override;
    void openBoardPopupMenu() override;
    void focusMainWindow() override;
    void showToolChosen(int index) override;
    QPoint boardScreenOrigin() const override;
    void chooseEraser() override;
    void hideEraserControls() override;
    QPoint pointerScreenPosition() const override;
    QRect eraserOutline() const override;
    void moveEraserOutline(QPoint topLeft) override;

    // The properties panel (properties_install.cpp) and the resize handles (board_size_install.cpp).
    bool propertiesPanelLoaded() const override;
    void togglePropertiesPanel() override;
    void fillPropertiesPanel() override;
    void showShapeStyleInPanel(const ShapeRecord& shape) override;
    void showPickedColour(quint32 colour) override;
    bool pickerArmed() const override;
    void applyPickedColour() override;
    void showRoundedCornerControls(bool shown) override;
    bool roundedCornerControlsShown() const override;
    void showPickerControls(bool shown) override;
    bool pickerControlsShown() const override;
    bool roundedCorners() const override;
    void hideResizeHandles() override;
    bool framesBusy() override;
    void cropFramesToBand(const Rect& band) override;

    void setToolGroup(QActionGroup* group) { tools_ = group; }
    void setPropertiesLink(PropertiesLink* link) { properties_ = link; }
    void setBoardSizeLink(BoardSizeLink* link) { boardSize_ = link; }

private:
    MainWindow& window_;
    QPointer<QActionGroup> tools_;
    PropertiesLink* properties_ = nullptr;
    BoardSizeLink* boardSize_ = nullptr;
};
