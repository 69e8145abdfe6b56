// SPDX-License-Identifier: GPL-3.0-or-later
// A board host that records what the handlers ask of the window.
#pragma once

#include "board/board_host.h"

#include <deque>
#include <vector>

class FakeBoardHost final : public BoardHost {
public:
    bool boxShown = false;
    QRect box{8, 8, 56, 16};
    QString boxText;
    bool boxFocused = false;
    std::deque<bool> answers; // Yes/No answers; an unscripted question answers No
    QStringList questions;
    int popups = 0;
    bool armed = false;
    int colourApplied = 0;
    std::vector<int> chosenButtons;
    std::vector<Rect> cropBands;
    bool busy = false; // the frames must not change (a job runs)
    int resizeHandlesHidden = 0;
    bool panelLoaded = true; // most tests keep the properties panel out of the way
    int panelOpened = 0;
    std::vector<quint32> hoverColours;
    QRect outline{680, 208, 10, 10}; // the eraser outline 橡皮
    QPoint pointer;                  // the mouse on the screen
    QPoint origin;                   // 主画板 on the screen

    bool textBoxVisible() const override { return boxShown; }
    QRect textBoxGeometry() const override { return box; }
    void setTextBoxGeometry(const QRect& g) override
    {
        box = QRect(g.x(), g.y(), std::max(0, g.width()), std::max(0, g.height()));
    }
    QString textBoxText() const override { return boxText; }
    void setTextBoxText(const QString& t) override { boxText = t; }
    void showTextBox() override { boxShown = true; }
    void hideTextBox() override { boxShown = false; }
    void focusTextBox() override { boxFocused = true; }
    bool askYesNo(const QString& q) override
    {
        questions << q;
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void openBoardPopupMenu() override { ++popups; }
    void focusMainWindow() override {}
    void showToolChosen(int index) override { chosenButtons.push_back(index); }
    bool propertiesPanelLoaded() const override { return panelLoaded; }
    void togglePropertiesPanel() override
    {
        ++panelOpened;
        panelLoaded = true;
    }
    void showPickedColour(quint32 colour) override { hoverColours.push_back(colour); }
    bool pickerArmed() const override { return armed; }
    void applyPickedColour() override { ++colourApplied; }
    // The panel's contents and its rounded-corner and picker controls are the window's:
    // nothing shows them here, and the board reads them as hidden and unchecked.
    void fillPropertiesPanel() override {}
    void showShapeStyleInPanel(const ShapeRecord&) override {}
    void showRoundedCornerControls(bool) override {}
    bool roundedCornerControlsShown() const override { return false; }
    void showPickerControls(bool) override {}
    bool pickerControlsShown() const override { return false; }
    bool roundedCorners() const override { return false; }
    bool framesBusy() override { return busy; }
    void cropFramesToBand(const Rect& band) override { cropBands.push_back(band); }
    void hideResizeHandles() override { ++resizeHandlesHidden; }
    QPoint boardScreenOrigin() const override { return origin; }
    QPoint pointerScreenPosition() const override { return pointer; }
    void chooseEraser() override {}       // the outline stays where it is
    void hideEraserControls() override {} // nor are there controls to hide
    QRect eraserOutline() const override { return outline; }
    void moveEraserOutline(QPoint topLeft) override { outline.moveTopLeft(topLeft); }
};
