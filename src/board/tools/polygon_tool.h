// SPDX-License-Identifier: GPL-3.0-or-later
// 多边: an open polygon, one vertex per click. A right press stores it; so does a release
// on the vertex the pointer rested on.
#pragma once

#include "board/tools/board_tool.h"
#include "board/tools/stroke.h"

class PolygonTool final : public BoardTool {
public:
    void press(ToolContext c, QPoint at, KeyState keys) override;
    void move(ToolContext c, QPoint at, KeyState keys) override;
    void release(ToolContext c, QPoint at, KeyState keys) override;
    int cursor() const override { return kPointerDrawing; }

    // Stores the polygon when it has more than two points (the first is stored twice).
    void finish(BoardDocument& document, WorkBoards& canvases);

protected:
    void stopHeldGesture(ToolContext c) override { finish(c.board.document, c.board.canvases); }

private:
    Stroke stroke_;
};
