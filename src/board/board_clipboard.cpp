// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_clipboard.h"

#include "board/add_picture.h"
#include "board/render.h"
#include "codec/clipboard.h"
#include "codec/picture.h"
#include "platform/geometry.h"
#include "platform/log.h"

void copyShapeToClipboard(const BoardDocument& document, WorkBoards& canvases, int position)
{
    if (!document.shapeList.isValidIndex(position))
        return;
    const Rect r = document.shapeList.at(position).rect;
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
    canvases.scratchBoard.resize(width, height);
    canvases.scratchBoard.copyFrom(canvases.mainBoard, r.left, r.top, width, height, 0, 0);
    putPictureOnClipboard(encodeBmp(canvases.scratchBoard.image()));
}

void copyBoardToClipboard(const WorkBoards& canvases)
{
    putPictureOnClipboard(encodeBmp(canvases.mainBoard.image()));
}

QString pasteFromClipboard(BoardState& board)
{
    QSize tooLarge;
    const QByteArray bytes = readClipboardBitmap(&tooLarge);
    if (bytes.isEmpty())
        return tooLarge.isValid() ? pictureTooLargeText(QStringLiteral("剪贴板上的图片"), tooLarge) : QString();
    ShapeRecord shape;
    shape.kind = kKindPicture;
    shape.picture = board.document.pictures.load(bytes);
    if (shape.picture == 0)
        return {};
    const QSize size = board.document.pictures.size(shape.picture);
    board.overlay.selectionRect = Rect{};
    const qint32 left = board.document.placementPoint.x();
    const qint32 top = board.document.placementPoint.y();
    shape.rect =
        Rect{left, top, clampToInt32(qint64(left) + size.width() - 1), clampToInt32(qint64(top) + size.height() - 1)};
    board.document.addShape(shape, PictureHold::Adopt);
    drawShapeOnMainBoard(board.document, board.canvases, board.document.shapeList.count());
    notifyMainBoardChanged(board.canvases);
    return {};
}

void clearBoard(BoardState& board, BoardTextBox& textBox)
{
    board.document.selectedShape = 0;
    board.canvases.mainBoard.clear();
    board.document.clearShapes();
    board.overlay.handlesDrawn = false;
    notifyMainBoardChanged(board.canvases);
    textBox.hideTextBox();
}
