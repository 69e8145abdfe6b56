// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/shape_eraser.h"

#include "board/render.h"
#include "codec/picture.h"
#include "platform/log.h"

#include <algorithm>
#include <limits>

namespace {

// The area of compositeBoard under `area`, copied onto scratchBoard, as BMP bytes.
QByteArray snapshot(WorkBoards& canvases, const Rect& area, int width, int height)
{
    canvases.scratchBoard.copyFrom(canvases.compositeBoard, area.left, area.top, width, height, 0, 0);
    return encodeBmp(canvases.scratchBoard.image());
}

void shrinkByCoveredSide(Rect& r, const Rect& e)
{
    if (r.top >= e.top && r.bottom <= e.bottom) {
        if (r.left >= e.left && r.left <= e.right)
            r.left = clampToInt32(qint64(e.right) + 1);
        else if (r.right >= e.left && r.right <= e.right)
            r.right = clampToInt32(qint64(e.left) - 1);
    } else if (r.left >= e.left && r.right <= e.right) {
        if (r.top >= e.top && r.top <= e.bottom)
            r.top = clampToInt32(qint64(e.bottom) + 1);
        else if (r.bottom >= e.top && r.bottom <= e.bottom)
            r.bottom = clampToInt32(qint64(e.top) - 1);
    }
}

// The rect a rasterised shape keeps: its own, unless no picture can be that big; then
// its part on the board, the only part that holds pixels.
Rect rasterRect(const Rect& r, const Canvas& composite)
{
    const qint64 w = r.width(), h = r.height();
    if (w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPicturePixels)
        return r;
    qCWarning(lcBoard) << "a shape too big for a picture keeps only its part on the board";
    return r.clampedTo(composite.width(), composite.height());
}

} // namespace

void eraseShapesInRect(BoardDocument& document, WorkBoards& canvases, const Rect& area, EraseMode mode)
{
    Canvas& composite = canvases.compositeBoard;
    const Colour oldBackground = composite.backgroundColour();
    composite.setBackgroundColour(kEmptyBoardColour);
    composite.clear();

    // Only the part of the area on the board can hold pixels: the work boards are cut to it.
    const Rect visible{std::clamp(area.left, 0, composite.width()), std::clamp(area.top, 0, composite.height()),
                       std::clamp(area.right, 0, composite.width()), std::clamp(area.bottom, 0, composite.height())};
    const int width = std::max(visible.right - visible.left, 0);
    const int height = std::max(visible.bottom - visible.top, 0);
    canvases.scratchBoard.resize(width, height);
    const QByteArray blank = snapshot(canvases, visible, width, height);

    const int last = document.shapeList.count() - (mode == EraseMode::All ? 0 : 1);
    for (int i = last; i >= 1; --i) {
        ShapeRecord& shape = document.shapeList.at(i);
        Rect r = shape.rect;
        if (area.right < r.left || area.bottom < r.top || r.right < area.left || r.bottom < area.top)
            continue;
        if (r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom) {
            document.removeShape(i);
            continue;
        }
        composite.clear();
        applyShapeStyle(canvases, shape.style);
        drawShape(composite, shape, document.pictures);
        if (snapshot(canvases, visible, width, height) == blank)
            continue;

        shrinkByCoveredSide(r, area);
        r = rasterRect(r, composite);
        shape.rect = r;
        // Clear E on compositeBoard to the empty colour.
        Canvas hole(width, height);
        hole.setBackgroundColour(kEmptyBoardColour);
        hole.clear();
        composite.copyFrom(hole, 0, 0, width, height, visible.left, visible.top);
        // The picture maps one to one onto the rect; what lies off the board stays the
        // empty colour, which the picture keys out.
        const int rasterWidth = std::max(clampToInt32(r.width()), 0);
        const int rasterHeight = std::max(clampToInt32(r.height()), 0);
        canvases.rasterBoard.setBackgroundColour(kEmptyBoardColour);
        canvases.rasterBoard.resize(rasterWidth, rasterHeight);
        canvases.rasterBoard.copyFrom(composite, r.left, r.top, rasterWidth, rasterHeight, 0, 0);

        if (holdsPicture(shape))
            document.pictures.release(shape.picture);
        shape.kind = kKindPicture;
        shape.picture = canvases.rasterBoard.width() > 0 && canvases.rasterBoard.height() > 0
                            ? document.pictures.add(canvases.rasterBoard.image())
                            : 0;
        QPoint first = firstPoint(shape);
        first.setX(int(kEmptyBoardColour));
        if (shape.points.isEmpty())
            shape.points.append(first);
        else
            shape.points[0] = first;
    }
    composite.setBackgroundColour(oldBackground);
}
