// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/shape_editing.h"

#include "board/render.h"
#include "platform/geometry.h"
#include "platform/prompts.h"

#include <utility>

namespace {

bool hasSelection(const BoardGlobals& board)
{
    return board.document.shapeList.isValidIndex(board.document.selectedShape);
}

bool isPointShape(const ShapeRecord& shape)
{
    return shape.kind == kKindFreehand || shape.kind == kKindPolygon;
}

qint32 shifted(qint32 value, qint64 by)
{
    return clampToInt32(qint64(value) + by);
}

// Which shape the selected one trades places with; 0 for none.
using PartnerRule = int (*)(const BoardGlobals& board);

int partnerAbove(const BoardGlobals& board)
{
    return board.document.selectedShape < board.document.shapeList.count() ? board.document.selectedShape + 1 : 0;
}

int partnerBelow(const BoardGlobals& board)
{
    // The frame background stays the bottom shape: nothing goes under it.
    if (board.document.selectedShape <= 1)
        return 0;
    const int below = board.document.selectedShape - 1;
    return below == 1 && isFrameBackground(board.document.shapeList.at(1)) ? 0 : below;
}

int partnerTop(const BoardGlobals& board)
{
    return board.document.selectedShape < board.document.shapeList.count() ? board.document.shapeList.count() : 0;
}

int partnerBottom(const BoardGlobals& board)
{
    if (board.document.selectedShape <= 1)
        return 0;
    const int bottom = isFrameBackground(board.document.shapeList.at(1)) ? 2 : 1;
    return bottom == board.document.selectedShape ? 0 : bottom;
}

void swapWithPartner(BoardGlobals& board, Prompts& prompts, const char* noSelection, PartnerRule partner)
{
    if (!hasSelection(board)) {
        prompts.message(QString::fromUtf8(noSelection), QString(), PromptIcon::Information);
        return;
    }
    const int other = partner(board);
    if (other == 0)
        return;
    // Records trade places; the picture holds go with them, so no hold changes.
    std::swap(board.document.shapeList.at(board.document.selectedShape), board.document.shapeList.at(other));
    redrawShapes(board);
}

} // namespace

void copyShape(BoardGlobals& board)
{
    if (hasSelection(board))
        board.document.setShapeClipboard(board.document.shapeList.at(board.document.selectedShape));
}

void cutShape(BoardGlobals& board)
{
    if (!hasSelection(board))
        return;
    copyShape(board);
    board.document.removeShape(board.document.selectedShape);
    board.document.selectedShape = 0;
    redrawShapes(board);
    board.overlay.handlesDrawn = false;
}

void pasteShape(BoardGlobals& board)
{
    if (board.document.shapeClipboard.kind.isEmpty())
        return;
    ShapeRecord shape = board.document.shapeClipboard;
    const qint64 dx = qint64(board.document.placementPoint.x()) - shape.rect.left;
    const qint64 dy = qint64(board.document.placementPoint.y()) - shape.rect.top;
    shape.rect = Rect{shifted(shape.rect.left, dx), shifted(shape.rect.top, dy), shifted(shape.rect.right, dx),
                      shifted(shape.rect.bottom, dy)};
    if (isPointShape(shape))
        for (QPoint& p : shape.points)
            p = QPoint(shifted(p.x(), dx), shifted(p.y(), dy));
    board.document.addShape(shape);
    drawShapeOnMainBoard(board, board.document.shapeList.count());
    notifyMainBoardChanged(board.canvases);
}

void deleteShape(BoardGlobals& board)
{
    if (!hasSelection(board))
        return;
    board.document.removeShape(board.document.selectedShape);
    redrawShapes(board);
    board.document.selectedShape = 0;
    board.overlay.handlesDrawn = false;
}

void undoLastShape(BoardGlobals& board)
{
    if (board.document.shapeList.isEmpty())
        return;
    if (board.document.selectedShape == board.document.shapeList.count())
        board.document.selectedShape = 0; // the selection must not point past the list
    board.document.removeShape(board.document.shapeList.count());
    redrawShapes(board);
}

void moveShapeUp(BoardGlobals& board, Prompts& prompts)
{
    swapWithPartner(board, prompts, "请选择要上移的图形。", partnerAbove);
}

void moveShapeDown(BoardGlobals& board, Prompts& prompts)
{
    swapWithPartner(board, prompts, "请选择要上移的图形。", partnerBelow);
}

void moveShapeToTop(BoardGlobals& board, Prompts& prompts)
{
    swapWithPartner(board, prompts, "请选择要移至顶层的图形。", partnerTop);
}

void moveShapeToBottom(BoardGlobals& board, Prompts& prompts)
{
    swapWithPartner(board, prompts, "请选择要移至顶层的图形。", partnerBottom);
}
