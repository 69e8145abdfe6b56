// SPDX-License-Identifier: GPL-3.0-or-later
// The properties panel, the font dialog and the eraser outline, joined to the main
// window. (The spray and eraser timers are the board's own, in its tool context.)
#pragma once

#include "platform/font_dialog.h"

#include <QObject>
#include <QPoint>
#include <QRect>

class MainWindow;
class PropertiesPanel;
class QPlainTextEdit;
class WindowBoardHost;
struct BoardState;
struct ShapeRecord;

// The panel as the window has it: not loaded until first opened.
class PropertiesLink final : public QObject {
public:
    explicit PropertiesLink(MainWindow& window);

    PropertiesPanel* panel() const { return panel_; }
    // 工具/属性面板 and 格式/属性: shows the panel left of the window, or hides it.
    void toggle();
    // 格式/字体.
    void chooseFont();
    // Tests answer the font dialog with this.
    void setFontChooser(FontChooser chooser) { chooseFont_ = std::move(chooser); }

    // The board host's panel seams.
    void fill();
    // The board's size into the size boxes, after any change of it.
    void showBoardSize();
    void showStyleOf(const ShapeRecord& shape);
    void showPickedColour(quint32 colour);
    void applyPickedColour();
    void showCornerControls(bool shown);
    bool cornerControlsShown() const;
    void showPickerControls(bool shown);
    bool pickerControlsShown() const;
    void showEraserControls(bool shown);

private:
    void load();
    void place(); // left of the window, top edges aligned

    MainWindow& window_;
    BoardState& board_;
    PropertiesPanel* panel_ = nullptr;
    FontChooser chooseFont_ = askFontAndColour;
};

// 文字框 writes in the board's font (as the board writes it) and text colour.
void styleTextBox(QPlainTextEdit* box, const CanvasFont& font, Colour colour);

// Called once by the board's install, with its host.
void installProperties(MainWindow& window, WindowBoardHost& host);
