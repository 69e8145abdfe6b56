// SPDX-License-Identifier: GPL-3.0-or-later
// 椭圆: an ellipse in the dragged box; with Shift alone a circle.
#include "board/tools/drag_shape_tool.h"

namespace {

class EllipseTool final : public DragShapeTool {
public:
    EllipseTool() : DragShapeTool(kKindEllipse) {}

protected:
    std::optional<QPoint> corner(QPoint from, QPoint to, KeyState keys) const override
    {
        return squareCorner(from, to, keys);
    }
};

} // namespace

std::unique_ptr<BoardTool> makeEllipseTool()
{
    return std::make_unique<EllipseTool>();
}
