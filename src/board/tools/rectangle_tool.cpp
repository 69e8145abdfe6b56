// SPDX-License-Identifier: GPL-3.0-or-later
// 矩形: a rectangle, with Shift alone a square; with rounded corners chosen it stores the
// board's corner size in its first point. Its corner controls show while it is chosen.
#include "board/tools/drag_shape_tool.h"

namespace {

class RectangleTool final : public DragShapeTool {
public:
    RectangleTool() : DragShapeTool(kKindRectangle) {}

    void begin(ToolContext c) override { c.host.showRoundedCornerControls(true); }
    void end(ToolContext c) override
    {
        if (c.host.roundedCornerControlsShown())
            c.host.showRoundedCornerControls(false);
    }

protected:
    std::optional<QPoint> corner(QPoint from, QPoint to, KeyState keys) const override
    {
        return squareCorner(from, to, keys);
    }
    QPoint firstPoint(ToolContext c, QPoint flags) const override
    {
        return c.host.roundedCorners() ? QPoint(c.board.tools.cornerWidth, c.board.tools.cornerHeight) : flags;
    }
};

} // namespace

std::unique_ptr<BoardTool> makeRectangleTool()
{
    return std::make_unique<RectangleTool>();
}
