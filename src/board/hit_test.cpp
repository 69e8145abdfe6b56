// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/hit_test.h"

#include "board/bmp_pixel.h"
#include "board/render.h"

#include <algorithm>
#include <limits>

namespace {

// Draws the shape alone with the probed point at the board's pixel (0, 0); local
// coordinates (relative to the shape's box) are moved by (-px, -py).
void drawProbe(BoardGlobals& board, const ShapeRecord& shape, const Rect& box, qint64 px, qint64 py)
{
    Canvas& probe = board.hitTestBoard;
    const qint64 w = qint64(box.right) - box.left;
    const qint64 h = qint64(box.bottom) - box.top;
    auto lx = [&](qint64 v) { return clampToInt32(v - px); };
    auto ly = [&](qint64 v) { return clampToInt32(v - py); };
    const QPoint p1 = firstPoint(shape);

    if (shape.kind == kKindEllipse) {
        probe.drawEllipse(lx(0), ly(0), lx(w), ly(h));
    } else if (shape.kind == kKindLine || shape.kind == kKindArrow) {
        const qint64 ax = p1.x() == 1 ? w : 0;
        const qint64 ay = p1.y() == 1 ? h : 0;
        const qint64 bx = p1.x() == 1 ? 0 : w;
        const qint64 by = p1.y() == 1 ? 0 : h;
        probe.drawLine(lx(ax), ly(ay), lx(bx), ly(by));
        if (shape.kind == kKindArrow)
            drawArrowHead(probe, lx(ax), ly(ay), clampToInt32(bx - ax), clampToInt32(by - ay));
    } else if (shape.kind == kKindFreehand || shape.kind == kKindPolygon) {
        if (probe.penWidth() != shape.style.penWidth)
            probe.setPenWidth(shape.style.penWidth);
        QList<QPoint> points;
        points.reserve(shape.points.size());
        for (const QPoint& p : shape.points)
            points.append(QPoint(lx(qint64(p.x()) - box.left), ly(qint64(p.y()) - box.top)));
        drawPolyline(probe, points);
    } else if (shape.kind == kKindPicture) {
        if (const QImage* picture = board.pictures.picture(shape.picture)) {
            std::optional<Colour> transparent;
            if (p1.x() != 0)
                transparent = Colour(p1.x());
            probe.drawPicture(*picture, lx(0), ly(0), clampToInt32(qint64(shape.rect.right) - shape.rect.left),
                              clampToInt32(qint64(shape.rect.bottom) - shape.rect.top), transparent);
        }
    }
}

} // namespace

int hitTestShapes(BoardGlobals& board, int x, int y)
{
    for (int n = board.shapeList.count(); n >= 1; --n) {
        const ShapeRecord& shape = board.shapeList.at(n);
        if (isFrameBackground(shape))
            continue;
        const Rect box = shape.rect.normalised();
        if (x < box.left || x > box.right || y < box.top || y > box.bottom)
            continue;
        const bool probed = shape.kind == kKindEllipse || shape.kind == kKindLine || shape.kind == kKindArrow
            || shape.kind == kKindFreehand || shape.kind == kKindPolygon || shape.kind == kKindPicture;
        if (!probed)
            return n; // rectangles, texts and unknown kinds are hit anywhere in their box
        const qint64 px = qint64(x) - box.left;
        const qint64 py = qint64(y) - box.top;
        // A point on the right or bottom edge lies outside the shape's own board: a hit.
        if (px >= qint64(box.right) - box.left || py >= qint64(box.bottom) - box.top)
            return n;
        Canvas& probe = board.hitTestBoard;
        if (probe.width() != 1 || probe.height() != 1)
            probe.resize(1, 1);
        probe.setBackgroundColour(kEmptyBoardColour);
        probe.clear();
        drawProbe(board, shape, box, px, py);
        if (readBmpPixel(probe.toBmp(), 0, 0) != qint32(kEmptyBoardColour))
            return n;
    }
    return 0;
}
