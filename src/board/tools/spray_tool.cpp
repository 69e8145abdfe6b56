// SPDX-License-Identifier: GPL-3.0-or-later
// 喷枪: the spray gun. Its spraying is the host's (sprayPress / sprayRelease and the spray
// timer); the tool passes the gestures on and keeps the centre the pointer is at.
#include "board/tools/board_tool.h"

namespace {

class SprayTool final : public BoardTool {
public:
    void begin(ToolContext c) override { c.host.reseedSpray(); }
    void press(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)keys;
        c.host.sprayPress(at.x(), at.y());
        startGesture(c, at);
    }
    void move(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)c, (void)keys;
        centre_ = at;
    }
    void release(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)at, (void)keys;
        if (!dropPreview(c.board))
            c.host.sprayRelease();
        mouseState_ = MouseState::Up;
    }
    int cursor() const override { return kPointerDrawing; }

private:
    QPoint centre_;
};

} // namespace

std::unique_ptr<BoardTool> makeSprayTool()
{
    return std::make_unique<SprayTool>();
}
