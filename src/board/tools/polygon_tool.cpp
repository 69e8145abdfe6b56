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
    BoardState& board = c.board;
    restoreCompositeBoard(board.canvases);
    applyShapeStyle(board.canvases, readBoardStyle(board.canvases));
    drawPolyline(board.canvases.compositeBoard, stroke_.points);
    board.canvases.compositeBoard.drawLine(dragStart_.x(), dragStart_.y(), at.x(), at.y());
    showCompositeBoard(board.canvases);
    if (at == dragStart_)
        mouseState_ = MouseState::Resting;
}

void PolygonTool::release(ToolContext c, QPoint at, KeyState keys)
{
    (void)keys;
    if (mouseState_ == MouseState::Resting) {
        mouseState_ = MouseState::Up;
        if (c.board.canvases.previewDrawn)
            finish(c.board.document, c.board.canvases);
        return;
    }
    stroke_.grow(at);
    dragStart_ = at;
    stroke_.points.append(at);
    if (stroke_.points.size() > 2)
        c.board.canvases.previewDrawn = true;
}

void PolygonTool::finish(BoardDocument& document, WorkBoards& canvases)
{
    canvases.previewDrawn = false;
    if (stroke_.points.size() <= 2)
        return;
    ShapeRecord shape;
    shape.kind = kKindPolygon;
    shape.points = stroke_.points;
    shape.rect = stroke_.dirty;
    shape.style = readBoardStyle(canvases);
    document.addShape(shape);
}

std::unique_ptr<BoardTool> makePolygonTool()
{
    return std::make_unique<PolygonTool>();
}
