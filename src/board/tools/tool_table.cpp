// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/tools/tool_table.h"

// Each tool's file makes its tool.
std::unique_ptr<BoardTool> makeSelectTool();
std::unique_ptr<BoardTool> makeTextTool();
std::unique_ptr<BoardTool> makeFreehandTool();
std::unique_ptr<BoardTool> makeLineTool();
std::unique_ptr<BoardTool> makeRectangleTool();
std::unique_ptr<BoardTool> makeEllipseTool();
std::unique_ptr<BoardTool> makePolygonTool();
std::unique_ptr<BoardTool> makeArrowTool();
std::unique_ptr<BoardTool> makeSprayTool();
std::unique_ptr<BoardTool> makeCropTool();
std::unique_ptr<BoardTool> makeEraserTool();
std::unique_ptr<BoardTool> makeColourPickTool();

namespace {

const ToolRow kToolRows[] = {
    {0, "选择", makeSelectTool, true},
    {1, "文字", makeTextTool, true},
    {2, "画线", makeFreehandTool, true},
    {3, "直线", makeLineTool, true},
    {4, "矩形", makeRectangleTool, true},
    {5, "椭圆", makeEllipseTool, true},
    {6, "多边", makePolygonTool, true},
    {7, "箭头", makeArrowTool, true},
    {8, "喷枪", makeSprayTool, true},
    {9, "剪裁", makeCropTool, true},
    {10, "橡皮", makeEraserTool, true},
    {11, "取色", makeColourPickTool, true},
    {12, "", nullptr, false},
    {kEmptyBoardButton, "清空", nullptr, true},
};

} // namespace

std::span<const ToolRow> toolRows()
{
    return kToolRows;
}

const ToolRow* toolRow(int index)
{
    for (const ToolRow& row : kToolRows)
        if (row.index == index)
            return &row;
    return nullptr;
}
