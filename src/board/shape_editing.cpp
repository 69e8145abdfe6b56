// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/shape_editing.h"

#include "board/render.h"
#include "platform/geometry.h"
#include "platform/prompts.h"

#include <utility>

namespace {

bool hasSelection(const BoardDocument& document)
{
    return document.shapeList.isValidIndex(document.selectedShape);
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
using PartnerRule = int (*)(const BoardDocument& document);

int partnerAbove(const BoardDocument& document)
{
    return document.selectedShape < document.shapeList.count() ? document.selectedShape + 1 : 0;
}

int partnerBelow(const BoardDocument& document)
{
    // The frame background stays the bottom shape: nothing goes under it.
    if (document.selectedShape <= 1)
        return 0;
    const int below = document.selectedShape - 1;
    return below == 1 && isFrameBackground(document.shapeList.at(1)) ? 0 : below;
}

int partnerTop(const BoardDocument& document)
{
    return document.selectedShape < document.shapeList.count() ? document.shapeList.count() : 0;
}

int partnerBottom(const BoardDocument& document)
{
    if (document.selectedShape <= 1)
        return 0;
    const int bottom = isFrameBackground(document.shapeList.at(1)) ? 2 : 1;
    return bottom == document.selectedShape ? 0 : bottom;
}

void swapWithPartner(BoardDocument& document, WorkBoards& canvases, Prompts& prompts, const char* noSelection,
                     PartnerRule partner)
{
    if (!hasSelection(document)) {
        prompts.message(QString::fromUtf8(noSelection), QString(), PromptIcon::Information);
        return;
    }
    const int other = partner(document);
    if (other == 0)
        return;
    // Records trade places; the picture holds go with them, so no hold changes.
    std::swap(document.shapeList.at(document.selectedShape), document.shapeList.at(other));
    redrawShapes(document, canvases);
}

} // namespace

void copyShape(BoardDocument& document)
{
    if (hasSelection(document))
        document.setShapeClipboard(document.shapeList.at(document.selectedShape));
}

void cutShape(BoardState& board)
{
    if (!hasSelection(board.document))
        return;
    copyShape(board.document);
    board.document.removeShape(board.document.selectedShape);
    board.document.selectedShape = 0;
    redrawShapes(board.document, board.canvases);
    board.overlay.handlesDrawn = false;
}

void pasteShape(BoardDocument& document, WorkBoards& canvases)
{
    if (document.shapeClipboard.kind.isEmpty())
        return;
    ShapeRecord shape = document.shapeClipboard;
    const qint64 dx = qint64(document.placementPoint.x()) - shape.rect.left;
    const qint64 dy = qint64(document.placementPoint.y()) - shape.rect.top;
    shape.rect = Rect{shifted(shape.rect.left, dx), shifted(shape.rect.top, dy), shifted(shape.rect.right, dx),
                      shifted(shape.rect.bottom, dy)};
    if (isPointShape(shape))
        for (QPoint& p : shape.points)
            p = QPoint(shifted(p.x(), dx), shifted(p.y(), dy));
    document.addShape(shape);
    drawShapeOnMainBoard(document, canvases, document.shapeList.count());
    notifyMainBoardChanged(canvases);
}

void deleteShape(BoardState& board)
{
    if (!hasSelection(board.document))
        return;
    board.document.removeShape(board.document.selectedShape);
    redrawShapes(board.document, board.canvases);
    board.document.selectedShape = 0;
    board.overlay.handlesDrawn = false;
}

void undoLastShape(BoardDocument& document, WorkBoards& canvases)
{
    if (document.shapeList.isEmpty())
        return;
    if (document.selectedShape == document.shapeList.count())
        document.selectedShape = 0; // the selection must not point past the list
    document.removeShape(document.shapeList.count());
    redrawShapes(document, canvases);
}

void moveShapeUp(BoardDocument& document, WorkBoards& canvases, Prompts& prompts)
{
    swapWithPartner(document, canvases, prompts, "请选择要上移的图形。", partnerAbove);
}

void moveShapeDown(BoardDocument& document, WorkBoards& canvases, Prompts& prompts)
{
    swapWithPartner(document, canvases, prompts, "请选择要上移的图形。", partnerBelow);
}

void moveShapeToTop(BoardDocument& document, WorkBoards& canvases, Prompts& prompts)
{
    swapWithPartner(document, canvases, prompts, "请选择要移至顶层的图形。", partnerTop);
}

void moveShapeToBottom(BoardDocument& document, WorkBoards& canvases, Prompts& prompts)
{
    swapWithPartner(document, canvases, prompts, "请选择要移至顶层的图形。", partnerBottom);
}
