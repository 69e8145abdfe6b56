// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/hit_test.h"

#include "board/bmp_pixel.h"
#include "board/render.h"
#include "board/shape_kinds.h"
#include "codec/picture.h"

#include <algorithm>
#include <limits>

namespace {

// The shape moved so that the board point (x, y) lies at (0, 0): its box normalised, and
// its points too when they are board positions.
ShapeRecord movedToProbe(const ShapeRecord& shape, const ShapeKind& kind, const Rect& box, int x, int y)
{
    auto lx = [x](qint64 v) { return clampToInt32(v - x); };
    auto ly = [y](qint64 v) { return clampToInt32(v - y); };
    ShapeRecord moved = shape;
    moved.rect = Rect{lx(box.left), ly(box.top), lx(box.right), ly(box.bottom)};
    if (kind.pointsFollowDrag)
        for (QPoint& p : moved.points)
            p = QPoint(lx(p.x()), ly(p.y()));
    return moved;
}

} // namespace

int hitTestShapes(const BoardDocument& document, WorkBoards& canvases, int x, int y)
{
    for (int n = document.shapeList.count(); n >= 1; --n) {
        const ShapeRecord& shape = document.shapeList.at(n);
        if (isFrameBackground(shape))
            continue;
        const Rect box = shape.rect.normalised();
        if (x < box.left || x > box.right || y < box.top || y > box.bottom)
            continue;
        const ShapeKind* kind = shapeKind(shape.kind);
        if (!kind || kind->hit == HitBy::Box)
            return n; // unknown kinds too are hit anywhere in their box
        // A point on the right or bottom edge lies outside the shape's own board: a hit.
        if (qint64(x) - box.left >= qint64(box.right) - box.left || qint64(y) - box.top >= qint64(box.bottom) - box.top)
            return n;
        Canvas& probe = canvases.hitTestBoard;
        if (probe.width() != 1 || probe.height() != 1)
            probe.resize(1, 1);
        probe.setBackgroundColour(kEmptyBoardColour);
        probe.clear();
        // A shape drawn through its points is probed with its own pen width; the others
        // with whatever pen the probe board has.
        if (kind->pointsFollowDrag && probe.penWidth() != shape.style.penWidth)
            probe.setPenWidth(shape.style.penWidth);
        kind->draw(probe, movedToProbe(shape, *kind, box, x, y), document.pictures, Drawing::Full);
        if (readBmpPixel(encodeBmp(probe.image()), 0, 0) != qint32(kEmptyBoardColour))
            return n;
    }
    return 0;
}
