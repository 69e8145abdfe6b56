// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/tools/board_tool.h"

void BoardTool::press(ToolContext c, QPoint at, KeyState keys)
{
    (void)keys;
    startGesture(c, at);
}

void BoardTool::release(ToolContext c, QPoint at, KeyState keys)
{
    (void)at, (void)keys;
    dropPreview(c.board.canvases);
    mouseState_ = MouseState::Up;
}

void BoardTool::rightPress(ToolContext c, QPoint at)
{
    if (mouseState_ != MouseState::Held) {
        c.board.document.placementPoint = at;
        mouseState_ = MouseState::Up;
        c.host.openBoardPopupMenu();
    } else if (c.board.canvases.previewDrawn) {
        stopHeldGesture(c);
    }
    mouseState_ = MouseState::Up;
}

void BoardTool::hover(ToolContext c, QPoint at, KeyState keys)
{
    (void)at, (void)keys;
    setBoardPointer(c.board.overlay, cursor());
}

void BoardTool::leftDown(ToolContext c, QPoint at, KeyState keys)
{
    dragStart_ = at;
    press(c, at, keys);
}

void BoardTool::leftUp(ToolContext c, QPoint at, KeyState keys)
{
    grabbed_ = Handle::None;
    release(c, at, keys);
}

void BoardTool::stopHeldGesture(ToolContext c)
{
    c.board.canvases.previewDrawn = false;
}

void BoardTool::startGesture(ToolContext c, QPoint at)
{
    if (!c.host.textBoxVisible()) {
        saveMainBoard(c.board.canvases);
    } else {
        grabbed_ = handleAtPoint(c.board.overlay, at.x(), at.y());
        if (grabbed_ != Handle::None) {
            const QRect box = c.host.textBoxGeometry();
            const int l = box.x(), t = box.y(), w = box.width(), h = box.height();
            const int x = at.x(), y = at.y();
            grabOffset_ = QPoint(x < l ? l - x : x - l - w, y < t ? t - y : y - t - h);
            boxCorner_ = QPoint(l + w, t + h);
            showSavedBoard(c.board.canvases);
            repaintBoard(c.board.canvases, c.board.overlay);
        }
    }
    mouseState_ = MouseState::Held;
    c.board.canvases.previewDrawn = false;
    c.board.overlay.rubberBand = Rect{};
}

bool BoardTool::dropPreview(WorkBoards& canvases)
{
    const bool drawn = canvases.previewDrawn;
    canvases.previewDrawn = false;
    return drawn;
}

std::optional<Rect> textBoxRect(const BoardTextBox& host)
{
    if (!host.textBoxVisible())
        return std::nullopt;
    const QRect g = host.textBoxGeometry();
    return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void drawHandles(BoardOverlay& overlay, const BoardTextBox& host)
{
    drawSelectionHandles(overlay, textBoxRect(host));
}

void clearArea(Canvas& canvas, const Rect& area)
{
    const Rect r = area.clampedTo(canvas.width(), canvas.height());
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    Canvas fill(w, h);
    fill.setBackgroundColour(canvas.backgroundColour());
    fill.clear();
    canvas.copyFrom(fill, 0, 0, w, h, r.left, r.top);
}

void repaintBoard(WorkBoards& canvases, BoardOverlay& overlay)
{
    hideSelectionHandles(overlay);
    removeFocusBand(overlay);
    notifyMainBoardChanged(canvases);
}

void showBand(BoardOverlay& overlay, QPoint from, QPoint to)
{
    overlay.rubberBand = Rect{from.x(), from.y(), to.x(), to.y()}.normalised();
    showFocusBand(overlay);
}

void endBand(BoardOverlay& overlay)
{
    removeFocusBand(overlay);
    overlay.rubberBand = Rect{};
}
