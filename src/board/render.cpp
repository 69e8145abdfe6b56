// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/render.h"

#include "board/shape_kinds.h"
#include "platform/text_number.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// π/6 as a 4-byte real, widened.
constexpr double kArrowAngle = double(0.5235988f);
constexpr double kArrowLength = 10.0;
constexpr double kTolerance = 1e-7;

} // namespace

namespace {

// Every shape the filter lets through, bottom to top, on a cleared compositeBoard.
template <typename Keep>
void composeShapes(const BoardDocument& document, WorkBoards& canvases, Keep keep)
{
    canvases.compositeBoard.clear();
    const int count = document.shapeList.count();
    for (int i = 1; i <= count; ++i) {
        const ShapeRecord& shape = document.shapeList.at(i);
        if (!keep(i, shape))
            continue;
        if (shape.picture == 0)
            applyShapeStyle(canvases, shape.style);
        drawShape(canvases.compositeBoard, shape, document.pictures);
    }
}

} // namespace

void redrawShapes(const BoardDocument& document, WorkBoards& canvases, Redraw mode)
{
    const bool keepSelectedOut = mode == Redraw::KeepSelectedOut;
    composeShapes(document, canvases,
                  [&](int i, const ShapeRecord&) { return !(keepSelectedOut && i == document.selectedShape); });
    if (keepSelectedOut)
        saveCompositeBoard(canvases);
    else
        showCompositeBoard(canvases);
}

void showShapesOverFrame(const BoardDocument& document, WorkBoards& canvases, const std::optional<QImage>& frame)
{
    if (frame)
        canvases.compositeBoard.setBackgroundPicture(*frame);
    else
        canvases.compositeBoard.clearBackgroundPicture();
    composeShapes(document, canvases, [](int, const ShapeRecord& shape) { return !isFrameBackground(shape); });
    showCompositeBoard(canvases);
}

void drawShapeOnMainBoard(const BoardDocument& document, WorkBoards& canvases, int index)
{
    if (!document.shapeList.isValidIndex(index))
        return;
    const ShapeRecord& shape = document.shapeList.at(index);
    if (const ShapeKind* kind = shapeKind(shape.kind))
        kind->draw(canvases.mainBoard, shape, document.pictures, Drawing::Quick);
    notifyMainBoardChanged(canvases);
}

void drawShape(Canvas& canvas, const ShapeRecord& shape, const PictureStore& pictures)
{
    // A kind no row knows draws nothing.
    if (const ShapeKind* kind = shapeKind(shape.kind))
        kind->draw(canvas, shape, pictures, Drawing::Full);
}

LineEnds lineEnds(const ShapeRecord& shape)
{
    const Rect& r = shape.rect;
    const QPoint p1 = firstPoint(shape);
    const bool fromRight = p1.x() == 1;
    const bool fromBottom = p1.y() == 1;
    return {QPoint(fromRight ? r.right : r.left, fromBottom ? r.bottom : r.top),
            QPoint(fromRight ? r.left : r.right, fromBottom ? r.top : r.bottom)};
}

std::array<QPoint, 3> arrowHeadPoints(int x0, int y0, int dx, int dy)
{
    const double fdx = dx;
    const double fdy = dy;
    const double len = std::sqrt(fdx * fdx + fdy * fdy);
    double ux = 0.0;
    double uy = 0.0;
    if (len > kTolerance) {
        ux = -fdx / len;
        uy = -fdy / len;
    }

    double s1, s2, c1, c2;
    if (ux >= -kTolerance) {
        s1 = std::sin(arcSin(uy) - kArrowAngle);
        s2 = std::sin(arcSin(uy) + kArrowAngle);
    } else {
        s1 = std::sin(arcSin(uy) + kArrowAngle);
        s2 = std::sin(arcSin(uy) - kArrowAngle);
    }
    if (uy >= -kTolerance) {
        c1 = std::cos(arcCos(ux) - kArrowAngle);
        c2 = std::cos(arcCos(ux) + kArrowAngle);
    } else {
        c1 = std::cos(arcCos(ux) + kArrowAngle);
        c2 = std::cos(arcCos(ux) - kArrowAngle);
    }

    const double tipX = double(x0) + fdx;
    const double tipY = double(y0) + fdy;
    auto coordinate = [](double value) { return truncateToInt(value); };
    return {QPoint(coordinate(tipX), coordinate(tipY)),
            QPoint(coordinate(tipX + std::round(kArrowLength * c1)), coordinate(tipY + std::round(kArrowLength * s1))),
            QPoint(coordinate(tipX + std::round(kArrowLength * c2)), coordinate(tipY + std::round(kArrowLength * s2)))};
}

void drawArrowHead(Canvas& canvas, int x0, int y0, int dx, int dy)
{
    const std::array<QPoint, 3> head = arrowHeadPoints(x0, y0, dx, dy);
    canvas.drawPolygon(QList<QPoint>(head.begin(), head.end()));
}

void drawPolyline(Canvas& canvas, const QList<QPoint>& points)
{
    for (qsizetype i = 1; i < points.size(); ++i)
        canvas.drawLine(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y());
}

double arcSin(double x)
{
    if (std::fabs(x + 1.0) <= kTolerance)
        return -1.57079632675;
    if (std::fabs(x - 1.0) <= kTolerance)
        return 1.57079632675;
    return std::atan(x / std::sqrt((-x) * x + 1.0));
}

double arcCos(double x)
{
    if (std::fabs(x + 1.0) <= kTolerance)
        return 3.1415926535;
    if (std::fabs(x - 1.0) <= kTolerance)
        return 0.0;
    return std::atan(-x / std::sqrt((-x) * x + 1.0)) + 2.0 * std::atan(1.0);
}
