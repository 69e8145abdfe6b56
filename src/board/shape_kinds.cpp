// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/shape_kinds.h"

#include "board/render.h"

#include <optional>

namespace {

void drawLine(Canvas& canvas, const ShapeRecord& shape, const PictureStore&, Drawing)
{
    const LineEnds ends = lineEnds(shape);
    canvas.drawLine(ends.start.x(), ends.start.y(), ends.end.x(), ends.end.y());
}

void drawArrow(Canvas& canvas, const ShapeRecord& shape, const PictureStore& pictures, Drawing drawing)
{
    drawLine(canvas, shape, pictures, drawing);
    const LineEnds ends = lineEnds(shape);
    drawArrowHead(canvas, ends.start.x(), ends.start.y(), clampToInt32(qint64(ends.end.x()) - ends.start.x()),
                  clampToInt32(qint64(ends.end.y()) - ends.start.y()));
}

void drawRectangle(Canvas& canvas, const ShapeRecord& shape, const PictureStore&, Drawing drawing)
{
    const Rect& r = shape.rect;
    const QPoint corners = firstPoint(shape);
    if (drawing == Drawing::Full && corners.x() != 0)
        canvas.drawRoundedRectangle(r.left, r.top, r.right, r.bottom, corners.x(), corners.y());
    else
        canvas.drawRectangle(r.left, r.top, r.right, r.bottom);
}

void drawEllipse(Canvas& canvas, const ShapeRecord& shape, const PictureStore&, Drawing)
{
    const Rect& r = shape.rect;
    canvas.drawEllipse(r.left, r.top, r.right, r.bottom);
}

void drawThroughPoints(Canvas& canvas, const ShapeRecord& shape, const PictureStore&, Drawing)
{
    drawPolyline(canvas, shape.points);
}

void drawText(Canvas& canvas, const ShapeRecord& shape, const PictureStore&, Drawing)
{
    canvas.drawText(shape.rect.left, shape.rect.top, shape.text);
}

void drawPicture(Canvas& canvas, const ShapeRecord& shape, const PictureStore& pictures, Drawing drawing)
{
    const QImage* picture = pictures.picture(shape.picture);
    if (!picture)
        return;
    std::optional<Colour> transparent;
    if (drawing == Drawing::Full) {
        if (firstPoint(shape).x() != 0)
            transparent = Colour(firstPoint(shape).x());
    } else if (canvas.backgroundColour() != 0) {
        transparent = canvas.backgroundColour();
    }
    const Rect& r = shape.rect;
    canvas.drawPicture(*picture, r.left, r.top, clampToInt32(qint64(r.right) - r.left),
                       clampToInt32(qint64(r.bottom) - r.top), transparent);
}

//                 kind             draw               hit by        points follow  direction flags
const ShapeKind kShapeKinds[] = {
    {kKindLine, drawLine, HitBy::Pixel, false, true},
    {kKindArrow, drawArrow, HitBy::Pixel, false, true},
    {kKindRectangle, drawRectangle, HitBy::Box, false, false},
    {kKindEllipse, drawEllipse, HitBy::Pixel, false, false},
    {kKindFreehand, drawThroughPoints, HitBy::Pixel, true, false},
    {kKindPolygon, drawThroughPoints, HitBy::Pixel, true, false},
    {kKindText, drawText, HitBy::Box, false, false},
    {kKindPicture, drawPicture, HitBy::Pixel, false, false},
};

} // namespace

const ShapeKind* shapeKind(const QString& text)
{
    for (const ShapeKind& kind : kShapeKinds)
        if (kind.text == text)
            return &kind;
    return nullptr;
}
