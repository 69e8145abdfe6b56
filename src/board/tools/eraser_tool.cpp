// SPDX-License-Identifier: GPL-3.0-or-later
// 橡皮: the eraser. Its outline 橡皮 follows the pointer over 主画板; while the button is
// held, the board under the outline is cleared to the background and the shapes lose
// their pixels there (eraseShapesInRect).
#include "board/tools/eraser_tool.h"

#include "board/shape_eraser.h"
#include "board/tools/board_tool.h"
#include "platform/text_number.h"

namespace {

class EraserTool final : public BoardTool {
public:
    void begin(ToolContext c) override
    {
        setBoardPointer(c.board.overlay, cursor());
        screenOrigin_ = c.host.boardScreenOrigin();
        c.host.chooseEraser();
        // The outline follows the pointer from the timer's one tick on.
        c.timers().timer(kEraserTimer).startOnce(50, weak_from_this(), [this, c] { placeOutline(c); });
    }
    void end(ToolContext c) override { c.host.hideEraserControls(); }
    void press(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)keys;
        startGesture(c, at);
        // A press on the outline itself erases at once.
        if (c.host.eraserOutline().contains(at))
            eraseUnderOutline(c);
    }
    void move(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)keys;
        followPointer(c, at);
        eraseUnderOutline(c);
    }
    void hover(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)keys;
        followPointer(c, at);
    }
    int cursor() const override { return kPointerEraser; }

private:
    // The eraser timer's tick.
    void placeOutline(ToolContext c);
    static void followPointer(ToolContext c, QPoint at)
    {
        const QRect outline = c.host.eraserOutline();
        c.host.moveEraserOutline(QPoint(truncateToInt(at.x() - outline.width() / 2.0 + 1),
                                        truncateToInt(at.y() - outline.height() / 2.0 + 1)));
    }
    static void eraseUnderOutline(ToolContext c)
    {
        const QRect o = c.host.eraserOutline();
        const Rect area{o.x(), o.y(), o.x() + o.width(), o.y() + o.height()};
        clearArea(c.board.canvases.mainBoard, area);
        notifyMainBoardChanged(c.board.canvases);
        eraseShapesInRect(c.board.document, c.board.canvases, area, EraseMode::All);
    }

    QPoint screenOrigin_; // 主画板's window on the screen when the eraser was chosen
};

void EraserTool::placeOutline(ToolContext c)
{
    BoardState& board = c.board;
    BoardEraser& eraser = c.host;
    const QRect outline = eraser.eraserOutline();
    const QPoint mouse = eraser.pointerScreenPosition();
    QPoint at = outline.topLeft();
    QPoint& last = board.tools.options.eraserLastMouse;
    if (mouse.x() != last.x() && mouse.y() != last.y()) {
        at = QPoint(truncateToInt(mouse.x() - screenOrigin_.x() - outline.width() / 2.0 - 1),
                    truncateToInt(mouse.y() - screenOrigin_.y() - outline.height() / 2.0 + 1));
        last = mouse;
    }
    // The pointer may be anywhere on the screen: the outline stays where it can be seen.
    at.setX(std::clamp(at.x(), 0, std::max(0, board.canvases.mainBoard.width() - outline.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, board.canvases.mainBoard.height() - outline.height())));
    eraser.moveEraserOutline(at);
}

} // namespace

std::unique_ptr<BoardTool> makeEraserTool()
{
    return std::make_unique<EraserTool>();
}
