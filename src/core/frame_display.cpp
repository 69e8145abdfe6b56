// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_display.h"

#include "board/render.h"
#include "core/app_state.h"
#include "core/frame_panel.h"
#include "platform/picture.h"

#include <QLineEdit>
#include <QTreeWidget>

void setFrameBackgroundShape(AppState& state, int n)
{
    BoardGlobals& board = state.board;
    const std::optional<QByteArray> bytes = state.core.frameStore.readFramePicture(n);
    ShapeRecord shape;
    shape.kind = kKindPicture;
    shape.points = {QPoint(0, frameBackgroundMarker)};
    // A frame whose bytes are no picture still replaces the old background: it shows nothing.
    shape.picture = bytes ? board.pictures.load(*bytes) : 0;
    const QSize size = board.pictures.size(shape.picture);
    shape.rect = Rect{0, 0, size.isValid() ? size.width() : 0, size.isValid() ? size.height() : 0};
    if (!board.shapeList.isEmpty() && isFrameBackground(board.shapeList.at(1)))
        board.removeShape(1);
    board.insertShape(1, shape, PictureHold::Adopt);
}

void showFramePicture(AppState& state, int n)
{
    FrameStore& store = state.core.frameStore;
    if (n < 1 || n > store.count())
        return;
    const std::optional<QByteArray> bytes = store.readFramePicture(n);
    if (!bytes)
        return;
    BoardGlobals& board = state.board;
    const std::optional<QImage> picture = decodePicture(*bytes);
    if (picture)
        board.compositeBoard.setBackgroundPicture(*picture);
    else
        board.compositeBoard.clearBackgroundPicture();
    board.compositeBoard.clear();
    board.mainBoard.copyAll(board.compositeBoard);
    notifyMainBoardChanged(board);
}

void showSelectedFrame(AppState& state, FramePanel& panel)
{
    const int row = panel.currentRow();
    if (row < 0 || row + 1 > state.core.frameStore.count())
        return; // no row, or a row left from before a recording
    panel.delayBox()->setText(panel.frameList()->topLevelItem(row)->text(1));
    state.core.currentFrame = row + 1;
    setFrameBackgroundShape(state, state.core.currentFrame);
    panel.setStatusText(QStringLiteral("当前帧：%1").arg(state.core.currentFrame));
    redrawShapes(state.board, 0);
}
