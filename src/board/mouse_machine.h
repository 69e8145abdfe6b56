// SPDX-License-Identifier: GPL-3.0-or-later
// The board's mouse state machine: previews and commits of the drawing tools, the
// multi-click polygon, selection and dragging, the cut-out, the text band, the crop band,
// the colour pick and the right button.
#pragma once

#include "board/board_host.h"
#include "board/board_state.h"

#include <optional>

// The tool names, which are also the kinds of the shapes they make.
inline const QString kToolSelect = QStringLiteral("选择");
inline const QString kToolText = QStringLiteral("文字");
inline const QString kToolFreehand = QStringLiteral("画线");
inline const QString kToolLine = QStringLiteral("直线");
inline const QString kToolRectangle = QStringLiteral("矩形");
inline const QString kToolEllipse = QStringLiteral("椭圆");
inline const QString kToolPolygon = QStringLiteral("多边");
inline const QString kToolArrow = QStringLiteral("箭头");
inline const QString kToolSpray = QStringLiteral("喷枪");
inline const QString kToolCrop = QStringLiteral("剪裁");
inline const QString kToolEraser = QStringLiteral("橡皮");
inline const QString kToolPicker = QStringLiteral("取色");

inline constexpr int kKeyCtrl = 1;
inline constexpr int kKeyShift = 2;

// A fresh record: no kind, one point (0, 0), empty rect, no picture, style of zeros with
// the font 宋体 9.
ShapeRecord freshShapeRecord();

// Where a figure drag from s to p ends for the tool: with Shift alone a "直线" runs
// horizontally or vertically (nothing when both distances are equal) and a "矩形" or
// "椭圆" becomes a square; otherwise p. Previews and commits both use it.
std::optional<QPoint> constrainedEnd(const QString& tool, QPoint s, QPoint p, int keyState);


// The text box's rectangle (left, top, left + width, top + height) while it is shown.
std::optional<Rect> textBoxRect(const BoardHost& host);

// Takes the handles and band off the screen and repaints the board.
void repaintBoard(BoardGlobals& board);

void boardLeftDown(BoardGlobals& board, BoardHost& host, int x, int y, int keyState);
void boardMouseMove(BoardGlobals& board, BoardHost& host, int x, int y, int keyState);
void boardLeftUp(BoardGlobals& board, BoardHost& host, int x, int y, int keyState);
void boardRightDown(BoardGlobals& board, BoardHost& host, int x, int y);
void finishPolygon(BoardGlobals& board);
