// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/tools/polygon_tool.h"

#include "board/render.h"

void PolygonTool::press(ToolContext c, QPoint at, KeyState keys)
{
    (void)keys;
    if (mouseState_ == MouseState::Held)
        return; // the next vertex comes with the release
    stroke_.restart(at);
    startGesture(c, at);
}

void PolygonTool::move(ToolContext c, QPoint at, KeyState keys)
{
    (void)keys;
    BoardGlobals& board = c.board;
    restoreCompositeBoard(board);
    applyShapeStyle(board, readBoardStyle(board));
    drawPolyline(board.compositeBoard, stroke_.points);
    board.compositeBoard.drawLine(dragStart_.x(), dragStart_.y(), at.x(), at.y());
    showCompositeBoard(board);
    if (at == dragStart_)
        mouseState_ = MouseState::Resting;
}

void PolygonTool::release(ToolContext c, QPoint at, KeyState keys)
{
    (void)keys;
    if (mouseState_ == MouseState::Resting) {
        mouseState_ = MouseState::Up;
        if (c.board.previewDrawn)
            finish(c.board);
        return;
    }
    stroke_.grow(at);
    dragStart_ = at;
    stroke_.points.append(at);
    if (stroke_.points.size() > 2)
        c.board.previewDrawn = true;
}

void PolygonTool::finish(BoardGlobals& board)
{
    board.previewDrawn = false;
    if (stroke_.points.size() <= 2)
        return;
    ShapeRecord shape;
    shape.kind = kKindPolygon;
    shape.points = stroke_.points;
    shape.rect = stroke_.dirty;
    shape.style = readBoardStyle(board);
    board.addShape(shape);
}

std::unique_ptr<BoardTool> makePolygonTool()
{
    return std::make_unique<PolygonTool>();
}
