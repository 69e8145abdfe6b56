// SPDX-License-Identifier: GPL-3.0-or-later
// 选择: picks a shape and drags it or one of its handles; a band over the empty board
// (or any band with Ctrl) cuts that part of the board out as a picture shape.
#include "board/tools/board_tool.h"

#include "board/hit_test.h"
#include "board/render.h"
#include "board/shape_eraser.h"
#include "board/shape_kinds.h"

#include <cstdlib>

namespace {

class SelectTool final : public BoardTool {
public:
    void press(ToolContext c, QPoint at, KeyState keys) override;
    void move(ToolContext c, QPoint at, KeyState keys) override;
    void release(ToolContext c, QPoint at, KeyState keys) override;
    void hover(ToolContext c, QPoint at, KeyState keys) override;
    int cursor() const override { return kPointerCross; }
    bool keepsSelection() const override { return true; }
};

// The dragged shape is let go: its rect is normalised and the handles follow it.
void releaseSelected(BoardState& board, const BoardTextBox& host)
{
    ShapeRecord& shape = board.document.shapeList.at(board.document.selectedShape);
    Rect& r = shape.rect;
    const ShapeKind* kind = shapeKind(shape.kind);
    const bool flags = kind && kind->directionFlags;
    if (shape.points.isEmpty())
        shape.points.append(QPoint(0, 0));
    // A swapped axis turns the flip flag over, so the line keeps the direction it was dragged to.
    if (r.left > r.right) {
        std::swap(r.left, r.right);
        if (flags)
            shape.points[0].setX(shape.points[0].x() == 1 ? 0 : 1);
    }
    if (r.top > r.bottom) {
        std::swap(r.top, r.bottom);
        if (flags)
            shape.points[0].setY(shape.points[0].y() == 1 ? 0 : 1);
    }
    board.overlay.selectionRect = r;
    redrawShapes(board.document, board.canvases);
    drawHandles(board.overlay, host);
}

// The band's part of 主画板 becomes a picture shape on top, selected; the shapes under
// it lose those pixels.
void cutOut(BoardState& board, const BoardTextBox& host)
{
    removeFocusBand(board.overlay);
    const Rect band = board.overlay.rubberBand;
    if (!(std::abs(qint64(band.right) - band.left) > 1 && std::abs(qint64(band.bottom) - band.top) > 1))
        return;
    const Rect r = band.normalised().clampedTo(board.canvases.mainBoard.width(), board.canvases.mainBoard.height());
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    int picture = 0;
    if (w > 0 && h > 0) {
        board.canvases.scratchBoard.resize(w, h);
        board.canvases.scratchBoard.copyFrom(board.canvases.mainBoard, r.left, r.top, w, h, 0, 0);
        picture = board.document.pictures.add(board.canvases.scratchBoard.image());
    }
    if (picture == 0)
        return;
    clearArea(board.canvases.mainBoard, r);
    saveMainBoard(board.canvases);
    board.canvases.mainBoard.copyFrom(board.canvases.scratchBoard, 0, 0, w, h, r.left, r.top);
    notifyMainBoardChanged(board.canvases);

    ShapeRecord shape;
    shape.kind = kKindPicture;
    shape.picture = picture;
    shape.points = {QPoint(int(board.canvases.mainBoard.backgroundColour()), 0)};
    shape.rect = r;
    board.overlay.selectionRect = r;
    board.document.addShape(shape, PictureHold::Adopt);
    drawHandles(board.overlay, host);
    eraseShapesInRect(board.document, board.canvases, r, EraseMode::AllButTop);
    board.document.selectedShape = board.document.shapeList.count();
}

} // namespace

void SelectTool::press(ToolContext c, QPoint at, KeyState keys)
{
    BoardState& board = c.board;
    if (keys == KeyState::Ctrl) {
        board.document.selectedShape = 0;
        setBoardPointer(board.overlay, kPointerCross);
        startGesture(c, at);
        return;
    }
    const int d = hitTestShapes(board.document, board.canvases, at.x(), at.y());
    if (d > 0) {
        board.document.selectedShape = d;
        redrawShapes(board.document, board.canvases, Redraw::KeepSelectedOut);
        board.overlay.selectionRect = board.document.shapeList.at(d).rect;
        drawHandles(board.overlay, c.host);
        const ShapeRecord& shape = board.document.shapeList.at(d);
        if (c.host.propertiesPanelLoaded() && shape.kind != kKindPicture)
            c.host.showShapeStyleInPanel(shape);
        mouseState_ = MouseState::Held;
        return;
    }
    grabbed_ = handleAtPoint(board.overlay, at.x(), at.y());
    if (grabbed_ != Handle::None) {
        mouseState_ = MouseState::Held;
        return;
    }
    if (board.document.selectedShape != 0) {
        board.document.selectedShape = 0;
        if (board.overlay.handlesDrawn) {
            repaintBoard(board.canvases, board.overlay);
            board.overlay.handlesDrawn = false;
        }
        if (c.host.propertiesPanelLoaded())
            c.host.fillPropertiesPanel();
    }
    startGesture(c, at);
}

void SelectTool::move(ToolContext c, QPoint at, KeyState keys)
{
    if (c.board.document.shapeList.isValidIndex(c.board.document.selectedShape)) {
        dragSelectedShape(c.board.document, c.board.canvases, grabbed_, dragStart_, at.x(), at.y(), keys);
    } else if (at.x() != dragStart_.x() && at.y() != dragStart_.y()) {
        showSavedBoard(c.board.canvases);
        showBand(c.board.overlay, dragStart_, at);
    }
}

void SelectTool::release(ToolContext c, QPoint at, KeyState keys)
{
    (void)at, (void)keys;
    BoardState& board = c.board;
    if (board.document.shapeList.isValidIndex(board.document.selectedShape))
        releaseSelected(board, c.host);
    else if (board.document.selectedShape == 0 && board.overlay.rubberBand.right != 0)
        cutOut(board, c.host);
    else
        dropPreview(board.canvases);
    endBand(board.overlay);
    mouseState_ = MouseState::Up;
}

void SelectTool::hover(ToolContext c, QPoint at, KeyState keys)
{
    BoardState& board = c.board;
    if (hitTestShapes(board.document, board.canvases, at.x(), at.y()) > 0)
        setBoardPointer(board.overlay, keys == KeyState::Ctrl ? kPointerCross : kPointerMove);
    else if (board.document.selectedShape == 0 || handleAtPoint(board.overlay, at.x(), at.y()) == Handle::None)
        setBoardPointer(board.overlay, kPointerCross);
}

std::unique_ptr<BoardTool> makeSelectTool()
{
    return std::make_unique<SelectTool>();
}
