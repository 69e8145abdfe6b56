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
std::shared_ptr<BoardTool> heldTool(BoardGlobals& board)
{
    if (!board.tools.current)
        board.tools.current = std::make_shared<NoTool>();
    return board.tools.current;
}

} // namespace

BoardTool& currentTool(BoardGlobals& board)
{
    return *heldTool(board);
}

QString currentToolName(const BoardGlobals& board)
{
    const ToolRow* row = toolRow(board.tools.toolIndex);
    return row ? QString::fromUtf8(row->caption) : QString();
}

void boardLeftDown(BoardGlobals& board, BoardHost& host, int x, int y, int keyState)
{
    heldTool(board)->leftDown({board, host}, QPoint(x, y), keyStateOf(keyState));
}

void boardMouseMove(BoardGlobals& board, BoardHost& host, int x, int y, int keyState)
{
    const std::shared_ptr<BoardTool> tool = heldTool(board);
    if (tool->mouseState() == MouseState::Up)
        tool->hover({board, host}, QPoint(x, y), keyStateOf(keyState));
    else
        tool->move({board, host}, QPoint(x, y), keyStateOf(keyState));
}

void boardLeftUp(BoardGlobals& board, BoardHost& host, int x, int y, int keyState)
{
    heldTool(board)->leftUp({board, host}, QPoint(x, y), keyStateOf(keyState));
}

void boardRightDown(BoardGlobals& board, BoardHost& host, int x, int y)
{
    heldTool(board)->rightPress({board, host}, QPoint(x, y));
}

void finishPolygon(BoardGlobals& board)
{
    board.canvases.previewDrawn = false;
    if (auto* polygon = dynamic_cast<PolygonTool*>(board.tools.current.get()))
        polygon->finish(board);
}
