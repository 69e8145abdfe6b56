// SPDX-License-Identifier: GPL-3.0-or-later
// 画线: a freehand line drawn straight onto 主画板 as the pointer moves, stored with its
// points when the button comes up.
#include "board/tools/board_tool.h"
#include "board/tools/stroke.h"

namespace {

class FreehandTool final : public BoardTool {
public:
    void press(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)keys;
        stroke_.restart(at);
        startGesture(c, at);
    }
    void move(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)keys;
        c.board.canvases.mainBoard.drawLine(dragStart_.x(), dragStart_.y(), at.x(), at.y());
        notifyMainBoardChanged(c.board.canvases);
        stroke_.grow(at);
        dragStart_ = at;
        stroke_.points.append(at);
        c.board.canvases.previewDrawn = true;
    }
    void release(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)at, (void)keys;
        if (dropPreview(c.board.canvases)) {
            ShapeRecord shape;
            shape.kind = kKindFreehand;
            shape.points = stroke_.points;
            shape.rect = stroke_.dirty;
            shape.style = readBoardStyle(c.board.canvases);
            c.board.document.addShape(shape);
        }
        mouseState_ = MouseState::Up;
    }
    int cursor() const override { return kPointerDrawing; }

private:
    Stroke stroke_;
};

} // namespace

std::unique_ptr<BoardTool> makeFreehandTool()
{
    return std::make_unique<FreehandTool>();
}
