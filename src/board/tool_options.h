// SPDX-License-Identifier: GPL-3.0-or-later
// What the properties panel sets for the tools beyond the board's style: the spray gun's
// radius, rate and colour, rounded corners, the colour picker's arming, and the
// eraser's last placement. The panel writes them; the tools read them.
#pragma once

#include "platform/canvas.h"

#include <QPoint>
#include <QString>

#include <random>

// The six colour pickers of the panel, by their tag.
enum class PickerTag {
    None = 0,
    Pen = 1,        // 颜色器_画笔色
    Brush = 2,      // 颜色器_刷子色
    Spray = 3,      // 颜色器_喷枪
    Text = 4,       // 颜色器_字体色
    TextBack = 5,   // 颜色器_字体背景
    Background = 6, // 颜色器_背景色
};

// Bounds on the numbers typed into the panel.
inline constexpr int kMaxBoardSide = 32767;
inline constexpr int kMaxSprayDotsPerTick = 10000;
inline constexpr int kMaxSprayRadius = 10000;
inline constexpr int kMaxPenWidth = 1000;
inline constexpr int kMinFontSize = 1;
inline constexpr int kMaxFontSize = 1000;
inline constexpr int kMaxEraserSide = 2000;
inline constexpr int kMaxCornerSize = 32767;

struct ToolOptions {
    bool panelReady = false;                   // the style handlers act only while set
    bool pickerArmed = false;                  // a picker was pressed: 取色 may write into it
    PickerTag pickerControl = PickerTag::None; // the picker last pressed or changed
    PickerTag pickerTag = PickerTag::None;     // the picker 取色 has just written
    int sprayRadius = 5;                       // half of 喷射范围, at least 1
    int sprayDotsPerTick = 50;                 // 喷射速度
    Colour sprayColour = 0;                    // 颜色器_喷枪
    bool roundedCorners = false;               // new rectangles get corners (cornerWidth, cornerHeight)
    QPoint eraserLastMouse;                    // the screen position that last placed the eraser outline
    std::mt19937 sprayRandom{std::random_device{}()};
};
