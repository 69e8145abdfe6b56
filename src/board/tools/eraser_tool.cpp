// SPDX-License-Identifier: GPL-3.0-or-later
// 橡皮: the eraser. Its outline, controls and erasing are the host's (chooseEraser,
// eraserMouseMove); the tool sets its pointer and passes every pointer move on.
#include "board/tools/board_tool.h"

namespace {

class EraserTool final : public BoardTool {
public:
    void begin(ToolContext c) override
    {
        setBoardPointer(c.board, cursor());
        screenOrigin_ = c.host.boardScreenOrigin();
        c.host.chooseEraser();
    }
    void end(ToolContext c) override { c.host.hideEraserControls(); }
    void move(ToolContext c, QPoint at, KeyState keys) override { c.host.eraserMouseMove(at.x(), at.y(), int(keys)); }
    void hover(ToolContext c, QPoint at, KeyState keys) override { move(c, at, keys); }
    int cursor() const override { return kPointerEraser; }

private:
    QPoint screenOrigin_; // 主画板's window on the screen when the eraser was chosen
};

} // namespace

std::unique_ptr<BoardTool> makeEraserTool()
{
    return std::make_unique<EraserTool>();
}
