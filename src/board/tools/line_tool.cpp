// SPDX-License-Identifier: GPL-3.0-or-later
// 直线: a straight line; with Shift alone it runs horizontally or vertically, whichever
// way the pointer went further (no line while both distances are equal).
#include "board/tools/drag_shape_tool.h"

#include <cstdlib>

namespace {

class LineTool final : public DragShapeTool {
public:
    LineTool() : DragShapeTool(kKindLine) {}

protected:
    std::optional<QPoint> corner(QPoint from, QPoint to, KeyState keys) const override
    {
        if (keys != KeyState::Shift)
            return to;
        const qint64 dx = std::abs(qint64(to.x()) - from.x());
        const qint64 dy = std::abs(qint64(to.y()) - from.y());
        if (dx > dy)
            return QPoint(to.x(), from.y());
        if (dy > dx)
            return QPoint(from.x(), to.y());
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<BoardTool> makeLineTool()
{
    return std::make_unique<LineTool>();
}
