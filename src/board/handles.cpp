// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/handles.h"

#include "board/render.h"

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

void overlayChanged(BoardGlobals& board)
{
    if (board.overlayChanged)
        board.overlayChanged();
}

} // namespace

int handlePointer(int handle)
{
    switch (handle) {
    case 1:
    case 5:
        return kPointerVertical;
    case 2:
    case 6:
        return kPointerAntiDiagonal;
    case 3:
    case 7:
        return kPointerHorizontal;
    default:
        return kPointerDiagonal;
    }
}

std::array<Rect, 8> handleGeometry(const Rect& r)
{
    const qint32 mx = truncate32(double(r.left) + (double(r.right) - r.left) / 2 - 3);
    const qint32 my = truncate32(double(r.top) + (double(r.bottom) - r.top) / 2 - 3);
    const qint32 above = clampToInt32(qint64(r.top) - kHandleSize);
    const qint32 before = clampToInt32(qint64(r.left) - kHandleSize);
    const QPoint corners[8] = {{mx, above}, {r.right, above}, {r.right, my}, {r.right, r.bottom},
                               {mx, r.bottom}, {before, r.bottom}, {before, my}, {before, above}};
    std::array<Rect, 8> boxes{};
    for (int i = 0; i < 8; ++i)
        boxes[size_t(i)] = Rect{corners[i].x(), corners[i].y(), clampToInt32(qint64(corners[i].x()) + kHandleSize),
                                clampToInt32(qint64(corners[i].y()) + kHandleSize)};
    return boxes;
}

void drawSelectionHandles(BoardGlobals& board, std::optional<Rect> textBox)
{
    if (textBox)
        board.selectionRect = *textBox;
    board.handleRects = handleGeometry(board.selectionRect);
    board.handlesDrawn = true;
    board.handlesOnScreen = true;
    overlayChanged(board);
}

void hideSelectionHandles(BoardGlobals& board)
{
    if (!board.handlesOnScreen)
        return;
    board.handlesOnScreen = false;
    overlayChanged(board);
}

int handleAtPoint(BoardGlobals& board, int x, int y)
{
    if (!board.handlesDrawn)
        return 0;
    for (int i = 0; i < 8; ++i) {
        const Rect& box = board.handleRects[size_t(i)];
        if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) {
            setBoardPointer(board, handlePointer(i + 1));
            return i + 1;
        }
    }
    return 0;
}

void setBoardPointer(BoardGlobals& board, int pointer)
{
    if (board.boardPointer == pointer)
        return;
    board.boardPointer = pointer;
    if (board.pointerChanged)
        board.pointerChanged(pointer);
}

void showFocusBand(BoardGlobals& board)
{
    board.bandOnScreen = true;
    overlayChanged(board);
}

void removeFocusBand(BoardGlobals& board)
{
    // The band is painted on the screen only, so removing one that is not there is harmless.
    if (!board.bandOnScreen)
        return;
    board.bandOnScreen = false;
    overlayChanged(board);
}

void paintBoardOverlay(QPainter& painter, const BoardGlobals& board)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (board.handlesOnScreen) {
        painter.setPen(Qt::NoPen);
        for (const Rect& box : board.handleRects) {
            // Rectangle(L, T, R, B): a one-pixel black outline around a white inside, L..R-1.
            const QRect outer(box.left, box.top, kHandleSize, kHandleSize);
            painter.fillRect(outer, Qt::black);
            painter.fillRect(outer.adjusted(1, 1, -1, -1), Qt::white);
        }
    }
    if (board.bandOnScreen) {
        const Rect& b = board.rubberBand;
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

void dragSelectedShape(BoardGlobals& board, int x, int y, int keyState)
{
    if (!board.shapeList.isValidIndex(board.selectedShape))
        return;
    ShapeRecord& shape = board.shapeList.at(board.selectedShape);
    const qint64 dx = qint64(x) - board.dragStart.x();
    const qint64 dy = qint64(y) - board.dragStart.y();
    restoreCompositeBoard(board);
    if (shape.picture == 0)
        applyShapeStyle(board, shape.style);

    Rect& r = shape.rect;
    auto moveBy = [](qint32& edge, qint64 step) { edge = clampToInt32(qint64(edge) + step); };
    switch (board.grabbedHandle) {
    case 0:
        moveBy(r.left, dx);
        moveBy(r.top, dy);
        moveBy(r.right, dx);
        moveBy(r.bottom, dy);
        break;
    case 1:
        moveBy(r.top, dy);
        break;
    case 2:
        moveBy(r.top, dy);
        moveBy(r.right, dx);
        break;
    case 3:
        moveBy(r.right, dx);
        break;
    case 4:
        if (keyState == 2) {
            const Rect before = r;
            moveBy(r.bottom, dy);
            r.right = ratioKeepingRight(before, r.bottom);
        } else {
            moveBy(r.right, dx);
            moveBy(r.bottom, dy);
        }
        break;
    case 5:
        moveBy(r.bottom, dy);
        break;
    case 6:
        moveBy(r.left, dx);
        moveBy(r.bottom, dy);
        break;
    case 7:
        moveBy(r.left, dx);
        break;
    case 8:
        moveBy(r.top, dy);
        moveBy(r.left, dx);
        break;
    default:
        break;
    }
    if (shape.kind == kKindFreehand || shape.kind == kKindPolygon)
        for (QPoint& p : shape.points)
            p = QPoint(clampToInt32(p.x() + dx), clampToInt32(p.y() + dy));

    drawShape(board.compositeBoard, shape, board.pictures);
    board.dragStart = QPoint(x, y);
    showCompositeBoard(board);
}
