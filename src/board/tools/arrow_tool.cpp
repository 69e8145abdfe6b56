// SPDX-License-Identifier: GPL-3.0-or-later
// 箭头: a line with a filled head at the end the pointer went to.
#include "board/tools/drag_shape_tool.h"

namespace {

class ArrowTool final : public DragShapeTool {
public:
    ArrowTool() : DragShapeTool(kKindArrow) {}
};

} // namespace

std::unique_ptr<BoardTool> makeArrowTool()
{
    return std::make_unique<ArrowTool>();
}
