// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_clipboard.h"

#include "board/render.h"
#include "codec/clipboard.h"
#include "codec/picture.h"
#include "platform/geometry.h"
#include "platform/log.h"

void copyShapeToClipboard(BoardGlobals& board, int position)
{
    if (!board.shapeList.isValidIndex(position))
        return;
    const Rect r = board.shapeList.at(position).rect;
    const qint64 w = qint64(r.right) - r.left;
    const qint64 h = qint64(r.bottom) - r.top;
    if (w <= 0 || h <= 0)
        return;
    // A shape stretched far past the board would ask for a bitmap no picture may have.
    if (w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels) {
        qCWarning(lcBoard) << "copy to clipboard: area too large" << w << h;
        return;
    }
    const int width = int(w);
    const int height = int(h);
    board.scratchBoard.resize(width, height);
    board.scratchBoard.copyFrom(board.mainBoard, r.left, r.top, width, height, 0, 0);
    putPictureOnClipboard(encodeBmp(board.scratchBoard.image()));
}

void copyBoardToClipboard(BoardGlobals& board)
{
    putPictureOnClipboard(encodeBmp(board.mainBoard.image()));
}

void pasteFromClipboard(BoardGlobals& board)
{
    const QByteArray bytes = readClipboardBitmap();
    if (bytes.isEmpty())
        return;
    ShapeRecord shape;
    shape.kind = kKindPicture;
    shape.picture = board.pictures.load(bytes);
    if (shape.picture == 0)
        return;
    const QSize size = board.pictures.size(shape.picture);
    board.selectionRect = Rect{};
    const qint32 left = board.placementPoint.x();
    const qint32 top = board.placementPoint.y();
    shape.rect = Rect{left, top, clampToInt32(qint64(left) + size.width() - 1),
                      clampToInt32(qint64(top) + size.height() - 1)};
    board.addShape(shape, PictureHold::Adopt);
    drawShapeOnMainBoard(board, board.shapeList.count());
    notifyMainBoardChanged(board);
}

void clearBoard(BoardGlobals& board, BoardHost& host)
{
    board.selectedShape = 0;
    board.mainBoard.clear();
    board.clearShapes();
    board.handlesDrawn = false;
    notifyMainBoardChanged(board);
    host.hideTextBox();
}
