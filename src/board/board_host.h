// SPDX-License-Identifier: GPL-3.0-or-later
// What the board's mouse handlers and tools need beyond the board's own state, one seam
// for each part of the window they reach: the text box 文字框, the main window's
// questions, menu and toolbar, the properties panel, the eraser outline, and cropping.
// A piece of the board takes the seam it uses; a tool gets them all as BoardHost.
// Every host implements each method, so that a new host cannot leave one doing nothing
// unnoticed. The tools' timers are the board's own (ToolContext::timers).
#pragma once

#include "board/shape.h"

#include <QPoint>
#include <QRect>
#include <QString>

// 文字框, in board coordinates (it lies on the board).
class BoardTextBox {
public:
    virtual ~BoardTextBox() = default;

    virtual bool textBoxVisible() const = 0;
    virtual QRect textBoxGeometry() const = 0; // left, top, width, height
    virtual void setTextBoxGeometry(const QRect& geometry) = 0;
    virtual QString textBoxText() const = 0;
    virtual void setTextBoxText(const QString& text) = 0;
    virtual void showTextBox() = 0;
    virtual void hideTextBox() = 0;
    virtual void focusTextBox() = 0;
};

// The main window around the board.
class BoardWindow {
public:
    virtual ~BoardWindow() = default;

    virtual bool askYesNo(const QString& question) = 0; // question icon, no title
    virtual void openBoardPopupMenu() = 0;              // the pop-up menu "弹出"
    virtual void focusMainWindow() = 0;
    // Toolbar: which button shows as chosen.
    virtual void showToolChosen(int index) = 0;
};

// The properties panel.
class BoardPanel {
public:
    virtual ~BoardPanel() = default;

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
};

// The eraser's outline 橡皮 and where it lies on the screen.
class BoardEraser {
public:
    virtual ~BoardEraser() = default;

    virtual QPoint boardScreenOrigin() const = 0; // 主画板's window on the screen
    virtual QPoint pointerScreenPosition() const = 0;
    virtual void chooseEraser() = 0; // the outline and its controls
    virtual void hideEraserControls() = 0;
    virtual QRect eraserOutline() const = 0; // the outline 橡皮 on 主画板
    virtual void moveEraserOutline(QPoint topLeft) = 0;
};

// Cropping every frame to a band. framesBusy: true, after the status bar said why, while
// the frames must not change (a job runs). cropFramesToBand starts cutting every frame.
class BoardCrop {
public:
    virtual ~BoardCrop() = default;

    virtual bool framesBusy() = 0;
    virtual void cropFramesToBand(const Rect& band) = 0;
    virtual void hideResizeHandles() = 0;
};

// Every seam, for the tools and the mouse handlers that pass them on.
class BoardHost : public BoardTextBox, public BoardWindow, public BoardPanel, public BoardEraser, public BoardCrop {};
