// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/handles.h"

#include "board/render.h"
#include "board/shape_kinds.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kHandleSize = 6;

qint32 truncate32(double value)
{
    if (std::isnan(value))
        return 0;
    return qint32(std::clamp(std::trunc(value), double(std::numeric_limits<qint32>::min()),
                             double(std::numeric_limits<qint32>::max())));
}

void overlayChanged(BoardOverlay& overlay)
{
    if (overlay.overlayChanged)
        overlay.overlayChanged();
}

} // namespace

const HandleRow& handleRow(Handle handle)
{
    return kHandleRows[size_t(int(handle) - 1)];
}

std::array<Rect, 8> handleGeometry(const Rect& r)
{
    const qint32 mx = truncate32(double(r.left) + (double(r.right) - r.left) / 2 - 3);
    const qint32 my = truncate32(double(r.top) + (double(r.bottom) - r.top) / 2 - 3);
    const qint32 above = clampToInt32(qint64(r.top) - kHandleSize);
    const qint32 before = clampToInt32(qint64(r.left) - kHandleSize);
    const QPoint corners[8] = {{mx, above},    {r.right, above},   {r.right, my}, {r.right, r.bottom},
                               {mx, r.bottom}, {before, r.bottom}, {before, my},  {before, above}};
    std::array<Rect, 8> boxes{};
    for (int i = 0; i < 8; ++i)
        boxes[size_t(i)] = Rect{corners[i].x(), corners[i].y(), clampToInt32(qint64(corners[i].x()) + kHandleSize),
                                clampToInt32(qint64(corners[i].y()) + kHandleSize)};
    return boxes;
}

void drawSelectionHandles(BoardOverlay& overlay, std::optional<Rect> textBox)
{
    if (textBox)
        overlay.selectionRect = *textBox;
    overlay.handleRects = handleGeometry(overlay.selectionRect);
    overlay.handlesDrawn = true;
    overlay.handlesOnScreen = true;
    overlayChanged(overlay);
}

void hideSelectionHandles(BoardOverlay& overlay)
{
    if (!overlay.handlesOnScreen)
        return;
    overlay.handlesOnScreen = false;
    overlayChanged(overlay);
}

Handle handleAtPoint(BoardOverlay& overlay, int x, int y)
{
    if (!overlay.handlesDrawn)
        return Handle::None;
    for (size_t i = 0; i < kHandleRows.size(); ++i) {
        const Rect& box = overlay.handleRects[i];
        if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) {
            setBoardPointer(overlay, kHandleRows[i].pointer);
            return kHandleRows[i].handle;
        }
    }
    return Handle::None;
}

void setBoardPointer(BoardOverlay& overlay, int pointer)
{
    if (overlay.boardPointer == pointer)
        return;
    overlay.boardPointer = pointer;
    if (overlay.pointerChanged)
        overlay.pointerChanged(pointer);
}

void showFocusBand(BoardOverlay& overlay)
{
    overlay.bandOnScreen = true;
    overlayChanged(overlay);
}

void removeFocusBand(BoardOverlay& overlay)
{
    // The band is painted on the screen only, so removing one that is not there is harmless.
    if (!overlay.bandOnScreen)
        return;
    overlay.bandOnScreen = false;
    overlayChanged(overlay);
}

void paintBoardOverlay(QPainter& painter, const BoardOverlay& overlay)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (overlay.handlesOnScreen) {
        painter.setPen(Qt::NoPen);
        for (const Rect& box : overlay.handleRects) {
            // Rectangle(L, T, R, B): a one-pixel black outline around a white inside, L..R-1.
            const QRect outer(box.left, box.top, kHandleSize, kHandleSize);
            painter.fillRect(outer, Qt::black);
            painter.fillRect(outer.adjusted(1, 1, -1, -1), Qt::white);
        }
    }
    if (overlay.bandOnScreen) {
        const Rect& b = overlay.rubberBand;
        const QRect band(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1));
        if (band.width() > 0 && band.height() > 0) {
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            QPen pen(Qt::white, 1, Qt::DotLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(band.adjusted(0, 0, -1, -1));
        }
    }
    painter.restore();
}

qint32 ratioKeepingRight(const Rect& before, qint32 newBottom)
{
    const qint64 height = qint64(before.bottom) - before.top;
    if (height == 0)
        return before.right;
    const float ratio = float(double(qint64(before.right) - before.left) / double(height));
    return truncate32(double(before.left) + double(ratio) * (double(newBottom) - before.top));
}

void dragSelectedShape(BoardDocument& document, WorkBoards& canvases, Handle grabbed, QPoint& from, int x, int y,
                       KeyState keys)
{
    if (!document.shapeList.isValidIndex(document.selectedShape))
        return;
    ShapeRecord& shape = document.shapeList.at(document.selectedShape);
    const qint64 dx = qint64(x) - from.x();
    const qint64 dy = qint64(y) - from.y();
    restoreCompositeBoard(canvases);
    if (shape.picture == 0)
        applyShapeStyle(canvases, shape.style);

    Rect& r = shape.rect;
    auto moveBy = [](qint32& edge, qint64 step) { edge = clampToInt32(qint64(edge) + step); };
    if (grabbed == Handle::None) {
        moveBy(r.left, dx);
        moveBy(r.top, dy);
        moveBy(r.right, dx);
        moveBy(r.bottom, dy);
    } else if (grabbed == Handle::BottomRight && keys == KeyState::Shift) {
        const Rect before = r;
        moveBy(r.bottom, dy);
        r.right = ratioKeepingRight(before, r.bottom);
    } else {
        const HandleRow& row = handleRow(grabbed);
        if (row.top)
            moveBy(r.top, dy);
        if (row.right)
            moveBy(r.right, dx);
        if (row.bottom)
            moveBy(r.bottom, dy);
        if (row.left)
            moveBy(r.left, dx);
    }
    const ShapeKind* kind = shapeKind(shape.kind);
    if (kind && kind->pointsFollowDrag)
        for (QPoint& p : shape.points)
            p = QPoint(clampToInt32(p.x() + dx), clampToInt32(p.y() + dy));

    drawShape(canvases.compositeBoard, shape, document.pictures);
    from = QPoint(x, y);
    showCompositeBoard(canvases);
}
