// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/mouse_machine.h"

#include "board/tools/polygon_tool.h"
#include "board/tools/tool_table.h"

namespace {

// Before the first toolbar click a press still saves the board and holds the gesture,
// so a right press during it opens no menu; the pointer is left alone.
class NoTool final : public BoardTool {
public:
    void hover(ToolContext c, QPoint at, KeyState keys) override { (void)c, (void)at, (void)keys; }
    int cursor() const override { return kPointerDrawing; }
};

// The current tool, held for the length of one event: a tool may choose another one.
std::shared_ptr<BoardTool> heldTool(ToolState& tools)
{
    if (!tools.current)
        tools.current = std::make_shared<NoTool>();
    return tools.current;
}

} // namespace

BoardTool& currentTool(ToolState& tools)
{
    return *heldTool(tools);
}

QString currentToolName(const ToolState& tools)
{
    const ToolRow* row = toolRow(tools.toolIndex);
    return row ? QString::fromUtf8(row->caption) : QString();
}

void boardLeftDown(BoardState& board, BoardHost& host, int x, int y, int keyState)
{
    heldTool(board.tools)->leftDown({board, host}, QPoint(x, y), keyStateOf(keyState));
}

void boardMouseMove(BoardState& board, BoardHost& host, int x, int y, int keyState)
{
    const std::shared_ptr<BoardTool> tool = heldTool(board.tools);
    if (tool->mouseState() == MouseState::Up)
        tool->hover({board, host}, QPoint(x, y), keyStateOf(keyState));
    else
        tool->move({board, host}, QPoint(x, y), keyStateOf(keyState));
}

void boardLeftUp(BoardState& board, BoardHost& host, int x, int y, int keyState)
{
    heldTool(board.tools)->leftUp({board, host}, QPoint(x, y), keyStateOf(keyState));
}

void boardRightDown(BoardState& board, BoardHost& host, int x, int y)
{
    heldTool(board.tools)->rightPress({board, host}, QPoint(x, y));
}

void finishPolygon(BoardState& board)
{
    board.canvases.previewDrawn = false;
    if (auto* polygon = dynamic_cast<PolygonTool*>(board.tools.current.get()))
        polygon->finish(board.document, board.canvases);
}
