// SPDX-License-Identifier: GPL-3.0-or-later
// What the board's mouse handlers and tools need beyond the board's own state: the text
// box 文字框, the mouse capture, the questions and menus of the main window, and the
// seams where the properties panel, the eraser, cropping and the resize handles join in.
// Every host implements each method, so that a new host cannot leave one doing nothing
// unnoticed. The tools' timers are the board's own (ToolContext::timers).
#pragma once

#include "board/shape.h"

#include <QPoint>
#include <QRect>
#include <QString>

class BoardHost {
public:
    virtual ~BoardHost() = default;

    // 文字框, in board coordinates (it lies on the board).
    virtual bool textBoxVisible() const = 0;
    virtual QRect textBoxGeometry() const = 0; // left, top, width, height
    virtual void setTextBoxGeometry(const QRect& geometry) = 0;
    virtual QString textBoxText() const = 0;
    virtual void setTextBoxText(const QString& text) = 0;
    virtual void showTextBox() = 0;
    virtual void hideTextBox() = 0;
    virtual void focusTextBox() = 0;

    virtual void captureMouse(bool on) = 0;
    virtual bool askYesNo(const QString& question) = 0; // question icon, no title
    virtual void openBoardPopupMenu() = 0;              // the pop-up menu "弹出"
    virtual void focusMainWindow() = 0;

    // Toolbar: which button shows as chosen.
    virtual void showToolChosen(int index) = 0;

    // Properties panel seams.
    virtual bool propertiesPanelLoaded() const = 0;
    virtual void togglePropertiesPanel() = 0;
    virtual void fillPropertiesPanel() = 0;
    virtual void showShapeStyleInPanel(const ShapeRecord& shape) = 0;
    virtual void showPickedColour(quint32 colour) = 0; // hover colour with "取色"
    virtual bool pickerArmed() const = 0;
    virtual void applyPickedColour() = 0; // the armed picker takes it
    virtual void showRoundedCornerControls(bool shown) = 0;
    virtual bool roundedCornerControlsShown() const = 0;
    virtual void showPickerControls(bool shown) = 0;
    virtual bool pickerControlsShown() const = 0;
    virtual bool roundedCorners() const = 0;

    // Eraser seams.
    virtual QPoint boardScreenOrigin() const = 0; // 主画板's window on the screen
    virtual QPoint pointerScreenPosition() const = 0;
    virtual void chooseEraser() = 0; // the outline and its controls
    virtual void hideEraserControls() = 0;
    virtual QRect eraserOutline() const = 0; // the outline 橡皮 on 主画板
    virtual void moveEraserOutline(QPoint topLeft) = 0;

    // Crop and board-size seams. framesBusy: true, after the status bar said why, while the
    // frames must not change (a job runs). cropFramesToBand starts cutting every frame.
    virtual bool framesBusy() = 0;
    virtual void cropFramesToBand(const Rect& band) = 0;
    virtual void hideResizeHandles() = 0;
};
