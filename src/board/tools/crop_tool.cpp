// SPDX-License-Identifier: GPL-3.0-or-later
// 剪裁: a band, once confirmed, cuts 主画板 (and the frames, through the host) to it.
#include "board/tools/board_tool.h"

#include <cstdlib>

namespace {

class CropTool final : public BoardTool {
public:
    void move(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)keys;
        if (grabbed_ == Handle::None)
            showBand(c.board.overlay, dragStart_, at);
    }
    void release(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)at, (void)keys;
        if (!dropPreview(c.board.canvases))
            cropToBand(c);
        endBand(c.board.overlay);
        mouseState_ = MouseState::Up;
    }
    int cursor() const override { return kPointerCross; }
    bool keepsSelection() const override { return true; }

private:
    void cropToBand(ToolContext c)
    {
        BoardState& board = c.board;
        const Rect band = board.overlay.rubberBand;
        if (!(std::abs(qint64(band.right) - band.left) > 1 && std::abs(qint64(band.bottom) - band.top) > 1))
            return;
        removeFocusBand(board.overlay);
        // The board and the frames are cut together: neither while the frames are busy.
        if (c.host.framesBusy())
            return;
        if (!c.host.askYesNo(QStringLiteral("确定剪裁图片吗？")))
            return;
        const Rect r = band.normalised().clampedTo(board.canvases.mainBoard.width(), board.canvases.mainBoard.height());
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        if (w <= 0 || h <= 0)
            return;
        board.canvases.scratchBoard.resize(w, h);
        board.canvases.scratchBoard.copyFrom(board.canvases.mainBoard, r.left, r.top, w, h, 0, 0);
        const QImage kept = board.canvases.scratchBoard.image();
        board.canvases.mainBoard.resize(w, h);
        resizeWorkBoards(board.canvases);
        c.host.cropFramesToBand(r);
        board.canvases.mainBoard.drawPicture(kept, 0, 0, w, h);
        notifyMainBoardChanged(board.canvases);
        c.host.hideResizeHandles();
    }
};

} // namespace

std::unique_ptr<BoardTool> makeCropTool()
{
    return std::make_unique<CropTool>();
}
