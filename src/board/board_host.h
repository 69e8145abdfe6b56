// SPDX-License-Identifier: GPL-3.0-or-later
// What the board's mouse handlers and tools need beyond the board's own state: the text
// box 文字框, the mouse capture, the questions and menus of the main window, and the
// seams where the properties panel, the eraser, cropping and the resize handles join in.
// Seams do nothing until the part that owns them fills them in. The tools' timers are the
// board's own (ToolContext::timers).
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
    virtual void showToolChosen(int index) { (void)index; }

    // Properties panel seams.
    virtual bool propertiesPanelLoaded() const { return false; }
    virtual void togglePropertiesPanel() {}
    virtual void fillPropertiesPanel() {}
    virtual void showShapeStyleInPanel(const ShapeRecord& shape) { (void)shape; }
    virtual void showPickedColour(quint32 colour) { (void)colour; } // hover colour with "取色"
    virtual bool pickerArmed() const { return false; }
    virtual void applyPickedColour() {} // the armed picker takes it
    virtual void showRoundedCornerControls(bool shown) { (void)shown; }
    virtual bool roundedCornerControlsShown() const { return false; }
    virtual void showPickerControls(bool shown) { (void)shown; }
    virtual bool pickerControlsShown() const { return false; }
    virtual bool roundedCorners() const { return false; }

    // Eraser seams.
    virtual QPoint boardScreenOrigin() const { return {}; } // 主画板's window on the screen
    virtual QPoint pointerScreenPosition() const { return {}; }
    virtual void chooseEraser() {} // the outline and its controls
    virtual void hideEraserControls() {}
    virtual QRect eraserOutline() const { return {}; } // the outline 橡皮 on 主画板
    virtual void moveEraserOutline(QPoint topLeft) { (void)topLeft; }

    // Crop and board-size seams. framesBusy: true, after the status bar said why, while the
    // frames must not change (a job runs). cropFramesToBand starts cutting every frame.
    virtual bool framesBusy() { return false; }
    virtual void cropFramesToBand(const Rect& band) { (void)band; }
    virtual void hideResizeHandles() {}
};
