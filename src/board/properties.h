// SPDX-License-Identifier: GPL-3.0-or-later
// What the properties panel's controls do: a change lands on the selected shape when its
// kind takes it, otherwise on the board's style, and only the board's style is saved in
// section "绘图". The panel widget routes its controls here.
#pragma once

#include "board/board_state.h"

#include <QString>

#include <functional>

class Settings;

// Where a change lands and what it may touch besides the board.
struct PanelContext {
    BoardState& board;
    Settings* settings = nullptr; // nullptr: nothing is written
    // 文字框 takes the board's font and text colour.
    std::function<void(const CanvasFont& font, Colour textColour)> textBox;
};

// The four combo boxes and 画笔粗细框.
enum class StyleControl { PenType, BrushType, DrawingUnit, DrawMode, PenWidth };

// A combo's index, or the pen width typed (the number of `typed`), onto the selected
// shape or the board's style. Only while the panel is ready.
void changeStyle(PanelContext c, StyleControl control, int index, const QString& typed = {});
// 字体大小框: the selected text shape's size, or 主画板's and 文字框's, then saved.
void changeFontSize(PanelContext c, const QString& typed);

// A picker was pressed: 取色 will write into it.
void pressPicker(ToolOptions& options, PickerTag tag);
// Whose colour changed: the picker 取色 has just written (pickerTag, then emptied), else
// the picker that raised the change, which becomes pickerControl.
PickerTag resolvePickerTag(ToolOptions& options, PickerTag raisedBy);
// The picker's colour by its tag, onto the selected shape or the board; see the table.
void changePickerColour(PanelContext c, PickerTag tag, Colour colour);

// 编辑框1 and 编辑框2: spray radius (half the range, at least 1) and dots per tick; saved.
void setSprayRange(PanelContext c, const QString& typed);
void setSprayRate(PanelContext c, const QString& typed);
// 编辑框3 / 编辑框4: corner size of new rounded rectangles. Not saved.
void setCornerWidth(ToolState& tools, const QString& typed);
void setCornerHeight(ToolState& tools, const QString& typed);
// 编辑框_橡皮宽 / 编辑框_橡皮高: a side of the eraser outline.
int eraserSide(const QString& typed);

// 主画板 takes the size (each side 1 .. kMaxBoardSide), keeping what it shows where it
// still fits; compositeBoard and savedBoard follow when workBoardsToo.
void setBoardSize(WorkBoards& canvases, int width, int height, bool workBoardsToo = true);

// 格式/字体 answered OK: the selected text shape's font, else the board's font and text colour.
void applyChosenFont(PanelContext c, const CanvasFont& chosen, Colour colour);

// What fillPropertiesPanel copies from the board into the panel.
struct PanelValues {
    int boardWidth = 0;
    int boardHeight = 0;
    Colour penColour = 0;
    Colour brushColour = 0;
    Colour textColour = 0;
    Colour textBackColour = 0;
    Colour backgroundColour = 0;
    int fontSize = 0;
    int penWidth = 0;
    int penType = 0;
    int brushType = 0;
};
PanelValues panelValues(const WorkBoards& canvases);
