// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/frame_display.h"

#include "board/board_state.h"
#include "board/render.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {

// The frame picture decoded last on the window's thread, with the bytes it came from.
// One command often shows a frame twice: under the shapes as the list's current row moves
// to it, then as the board's whole picture (删除帧 of the current row, a draft or GIF
// put in place). The second time takes the picture decoded the first time instead of
// decoding a large frame again. It is let go when the event loop next turns, so no
// picture stays held for this.
struct DecodedFrame {
    QByteArray bytes;
    QImage picture;
};

DecodedFrame& lastDecoded()
{
    static DecodedFrame last;
    return last;
}

std::optional<QImage> decodeFrame(const QByteArray& bytes)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return decodePicture(bytes);
    DecodedFrame& last = lastDecoded();
    if (!last.picture.isNull() && last.bytes == bytes)
        return last.picture;
    std::optional<QImage> picture = decodePicture(bytes);
    const bool held = !last.picture.isNull();
    last = picture ? DecodedFrame{bytes, *picture} : DecodedFrame{};
    if (picture && !held)
        QTimer::singleShot(0, app, [] { lastDecoded() = {}; });
    return picture;
}

} // namespace

void setFrameBackgroundShape(FrameStore& store, BoardDocument& document, int n)
{
    const std::optional<QByteArray> bytes = store.readFramePicture(n);
    ShapeRecord shape;
    shape.kind = kKindPicture;
    shape.points = {QPoint(0, frameBackgroundMarker)};
    // A frame whose bytes are no picture still replaces the old background: it shows nothing.
    const std::optional<QImage> picture = bytes ? decodeFrame(*bytes) : std::nullopt;
    shape.picture = picture ? document.pictures.add(*picture) : 0;
    const QSize size = document.pictures.size(shape.picture);
    shape.rect = Rect{0, 0, size.isValid() ? size.width() : 0, size.isValid() ? size.height() : 0};
    if (!document.shapeList.isEmpty() && isFrameBackground(document.shapeList.at(1)))
        document.removeShape(1);
    document.insertShape(1, shape, PictureHold::Adopt);
}

void showFramePicture(FrameStore& store, WorkBoards& canvases, int n)
{
    if (n < 1 || n > store.count())
        return;
    const std::optional<QByteArray> bytes = store.readFramePicture(n);
    if (!bytes)
        return;
    const std::optional<QImage> picture = decodeFrame(*bytes);
    if (picture)
        canvases.compositeBoard.setBackgroundPicture(*picture);
    else
        canvases.compositeBoard.clearBackgroundPicture();
    canvases.compositeBoard.clear();
    canvases.mainBoard.copyAll(canvases.compositeBoard);
    notifyMainBoardChanged(canvases);
}

int showSelectedFrame(FrameDocument& frameDoc, BoardDocument& document, WorkBoards& canvases, FrameListView& view)
{
    const int row = view.currentRow();
    if (row < 0 || row + 1 > frameDoc.frameStore.count())
        return 0; // no row, or a row left from before a recording
    frameDoc.currentFrame = row + 1;
    setFrameBackgroundShape(frameDoc.frameStore, document, frameDoc.currentFrame);
    view.setStatusText(QStringLiteral("当前帧：%1").arg(frameDoc.currentFrame));
    redrawShapes(document, canvases);
    return frameDoc.currentFrame;
}

QByteArray boardPictureForFrame(BoardGlobals& board)
{
    if (board.overlay.handlesDrawn) {
        redrawShapes(board.document, board.canvases);
        board.overlay.handlesDrawn = false;
    }
    return encodeBmp(board.canvases.mainBoard.image());
}

void clearBoardPicture(WorkBoards& canvases)
{
    canvases.compositeBoard.clearBackgroundPicture();
    canvases.mainBoard.clearBackgroundPicture();
    canvases.mainBoard.clear();
    notifyMainBoardChanged(canvases);
}
