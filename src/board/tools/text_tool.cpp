// SPDX-License-Identifier: GPL-3.0-or-later
// 文字: a band opens 文字框 over it, a press on a "文字" shape reopens it in the box, and
// the box's handles resize it. Ctrl+Enter in the box stores the text (commitTextBox).
#include "board/tools/board_tool.h"

#include "board/hit_test.h"
#include "board/render.h"

#include <algorithm>

namespace {

class TextTool final : public BoardTool {
public:
    void press(ToolContext c, QPoint at, KeyState keys) override;
    void move(ToolContext c, QPoint at, KeyState keys) override;
    void release(ToolContext c, QPoint at, KeyState keys) override;
    void hover(ToolContext c, QPoint at, KeyState keys) override;
    int cursor() const override { return kPointerCross; }
};

// Shape d goes into 文字框, which lies over its rect; the board shows it without handles
// on the shape, and the commit finds it again by editedTextShape and editedTextRecord.
void reopenText(BoardState& board, BoardTextBox& host, int d)
{
    board.document.selectedShape = d;
    redrawShapes(board.document, board.canvases);
    saveMainBoard(board.canvases);
    const ShapeRecord& shape = board.document.shapeList.at(d);
    host.setTextBoxText(shape.text);
    const Rect& r = shape.rect;
    host.setTextBoxGeometry(QRect(r.left - 1, r.top - 1, clampToInt32(qint64(r.right) - r.left + 10),
                                  clampToInt32(qint64(r.bottom) - r.top + 10)));
    board.document.editedTextShape = d;
    board.document.editedTextRecord = shape;
    board.overlay.selectionRect = r;
    host.showTextBox();
    drawHandles(board.overlay, host);
    board.document.selectedShape = 0;
}

// A band of more than five pixels each way opens 文字框 over it.
void openTextBox(WorkBoards& canvases, BoardOverlay& overlay, BoardTextBox& host)
{
    if (overlay.rubberBand.right == 0) {
        if (host.textBoxVisible())
            drawHandles(overlay, host);
        return;
    }
    removeFocusBand(overlay);
    const Rect band = overlay.rubberBand; // normalised while it was dragged
    if (qint64(band.right) - band.left > 5 && qint64(band.bottom) - band.top > 5) {
        host.setTextBoxGeometry(QRect(band.left, band.top, band.right - band.left, band.bottom - band.top));
        overlay.selectionRect = band;
        showSavedBoard(canvases);
        host.showTextBox();
        host.focusTextBox();
        drawHandles(overlay, host);
    }
    overlay.rubberBand.right = 0;
}

} // namespace

void TextTool::press(ToolContext c, QPoint at, KeyState keys)
{
    (void)keys;
    const int d = hitTestShapes(c.board.document, c.board.canvases, at.x(), at.y());
    if (d > 0 && c.board.document.shapeList.at(d).kind == kKindText) {
        reopenText(c.board, c.host, d);
        return;
    }
    startGesture(c, at);
}

void TextTool::move(ToolContext c, QPoint at, KeyState keys)
{
    (void)keys;
    if (grabbed_ == Handle::None) {
        showBand(c.board.overlay, dragStart_, at);
        return;
    }
    // The grabbed handle's edges follow the pointer, keeping the offset of the press.
    const QRect box = c.host.textBoxGeometry();
    qint64 left = box.x(), top = box.y(), width = box.width(), height = box.height();
    const qint64 l = left, t = top;
    const qint64 x = at.x(), y = at.y();
    const HandleRow& row = handleRow(grabbed_);
    if (row.top) {
        height = boxCorner_.y() - y - grabOffset_.y();
        top = y + grabOffset_.y();
    }
    if (row.right)
        width = x - l - grabOffset_.x();
    if (row.bottom)
        height = y - t - grabOffset_.y();
    if (row.left) {
        left = x + grabOffset_.x();
        width = boxCorner_.x() - x - grabOffset_.x();
    }
    c.host.setTextBoxGeometry(QRect(clampToInt32(left), clampToInt32(top), clampToInt32(std::max<qint64>(width, 0)),
                                    clampToInt32(std::max<qint64>(height, 0))));
}

void TextTool::release(ToolContext c, QPoint at, KeyState keys)
{
    (void)at, (void)keys;
    if (!dropPreview(c.board.canvases))
        openTextBox(c.board.canvases, c.board.overlay, c.host);
    endBand(c.board.overlay);
    mouseState_ = MouseState::Up;
}

void TextTool::hover(ToolContext c, QPoint at, KeyState keys)
{
    (void)keys;
    if (handleAtPoint(c.board.overlay, at.x(), at.y()) == Handle::None)
        setBoardPointer(c.board.overlay, kPointerCross);
}

std::unique_ptr<BoardTool> makeTextTool()
{
    return std::make_unique<TextTool>();
}
