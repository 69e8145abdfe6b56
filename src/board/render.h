// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the shapes: the full redraw through compositeBoard, one shape straight onto
// 主画板, the per-kind drawing, the arrow head, the polyline and the inverse sine and
// cosine the arrow head uses.
#pragma once

#include <QImage>

#include <optional>

#include "board/board_document.h"
#include "board/work_boards.h"

#include <QList>
#include <QPoint>

#include <array>

// What a redraw does with the selected shape and the result.
enum class Redraw {
    Show,            // every shape, shown on 主画板
    KeepSelectedOut, // the selected shape left out, the result kept in savedBoard (a drag starts)
};

// Draws every shape, bottom to top, on a cleared compositeBoard. A shape with no picture
// is drawn in its own style; a picture shape in whatever style compositeBoard has.
void redrawShapes(const BoardDocument& document, WorkBoards& canvases, Redraw mode = Redraw::Show);
// A played frame as compositeBoard's background with every shape but the frame
// background over it, shown on 主画板 (nothing: no frame picture under the shapes).
void showShapesOverFrame(const BoardDocument& document, WorkBoards& canvases, const std::optional<QImage>& frame);

// Draws shape index (1-based) straight onto 主画板 in the style 主画板 has now:
// rectangles with square corners, pictures keyed by 主画板's background colour unless
// that is 0. An invalid index draws nothing.
void drawShapeOnMainBoard(const BoardDocument& document, WorkBoards& canvases, int index);

// One shape on a board in the board's current style, by its kind.
void drawShape(Canvas& canvas, const ShapeRecord& shape, const PictureStore& pictures);

// The start and end of a "直线" or "箭头" shape, from its rect and first point.
struct LineEnds {
    QPoint start;
    QPoint end;
};
LineEnds lineEnds(const ShapeRecord& shape);

// Tip, barb 1 and barb 2 of the head of an arrow from (x0, y0) to (x0 + dx, y0 + dy).
std::array<QPoint, 3> arrowHeadPoints(int x0, int y0, int dx, int dy);
// The head as a filled triangle in the board's pen and brush.
void drawArrowHead(Canvas& canvas, int x0, int y0, int dx, int dy);

// An open polyline through the points in order; no closing segment.
void drawPolyline(Canvas& canvas, const QList<QPoint>& points);

// Inverse sine and cosine in radians, with ±1e-7 snapping at -1 and 1.
double arcSin(double x);
double arcCos(double x);
