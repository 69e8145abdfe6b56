// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/tools/drag_shape_tool.h"

#include "board/render.h"
#include "board/shape_kinds.h"

DragShapeTool::DragShapeTool(const QString& kind) : kind_(kind) {}

void DragShapeTool::move(ToolContext c, QPoint at, KeyState keys)
{
    BoardState& board = c.board;
    restoreCompositeBoard(board.canvases);
    const std::optional<ShapeRecord> shape = shapeTo(c, at, keys);
    // The preview takes the style the stored shape will get.
    applyShapeStyle(board.canvases, readBoardStyle(board.canvases));
    if (shape)
        drawShape(board.canvases.compositeBoard, *shape, board.document.pictures);
    showCompositeBoard(board.canvases);
}

void DragShapeTool::release(ToolContext c, QPoint at, KeyState keys)
{
    if (dropPreview(c.board.canvases))
        if (const std::optional<ShapeRecord> shape = shapeTo(c, at, keys))
            c.board.document.addShape(*shape);
    mouseState_ = MouseState::Up;
}

std::optional<ShapeRecord> DragShapeTool::shapeTo(ToolContext c, QPoint at, KeyState keys) const
{
    const QPoint s = dragStart_;
    const std::optional<QPoint> end = corner(s, at, keys);
    if (!end)
        return std::nullopt;
    const ShapeKind* kind = shapeKind(kind_);
    const bool directed = kind && kind->directionFlags;
    Rect r{s.x(), s.y(), end->x(), end->y()};
    QPoint flags(0, 0);
    if (r.left > r.right) {
        std::swap(r.left, r.right);
        if (directed)
            flags.setX(1);
    }
    if (r.top > r.bottom) {
        std::swap(r.top, r.bottom);
        if (directed)
            flags.setY(1);
    }
    ShapeRecord shape;
    shape.kind = kind_;
    shape.points = {firstPoint(c, flags)};
    shape.rect = r;
    shape.style = readBoardStyle(c.board.canvases);
    return shape;
}

std::optional<QPoint> DragShapeTool::corner(QPoint from, QPoint to, KeyState keys) const
{
    (void)from, (void)keys;
    return to;
}

QPoint DragShapeTool::firstPoint(ToolContext c, QPoint flags) const
{
    (void)c;
    return flags;
}

std::optional<QPoint> DragShapeTool::squareCorner(QPoint from, QPoint to, KeyState keys)
{
    if (keys != KeyState::Shift)
        return to;
    const qint64 k = ((qint64(to.x()) - from.x()) + (qint64(to.y()) - from.y())) / 2;
    return QPoint(clampToInt32(from.x() + k), clampToInt32(from.y() + k));
}
