// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_size.h"

#include "platform/geometry.h"

HandlePlaces resizeHandlePlaces(const QRect& b)
{
    const qint64 l = b.x(), t = b.y(), w = b.width(), h = b.height();
    return HandlePlaces{QPoint(clampToInt32(l + w), clampToInt32(t + h / 2)),
                        QPoint(clampToInt32(l + w), clampToInt32(t + h)),
                        QPoint(clampToInt32(l + w / 2), clampToInt32(t + h))};
}

void BoardResizeDrag::begin(ResizeHandle grabbed, QPoint at)
{
    handle = grabbed;
    if (handle == ResizeHandle::Right || handle == ResizeHandle::Corner)
        grabOffset.setX(at.x() + 1);
    if (handle == ResizeHandle::Corner || handle == ResizeHandle::Bottom)
        grabOffset.setY(at.y() + 1);
    dragging = handle != ResizeHandle::None;
}

QSize BoardResizeDrag::sizeAt(QPoint at, const QRect& board) const
{
    QSize size = board.size();
    if (!dragging)
        return size;
    if (handle == ResizeHandle::Right || handle == ResizeHandle::Corner)
        size.setWidth(clampToInt32(qint64(at.x()) - grabOffset.x() - board.x()));
    if (handle == ResizeHandle::Corner || handle == ResizeHandle::Bottom)
        size.setHeight(clampToInt32(qint64(at.y()) - grabOffset.y() - board.y()));
    return size;
}
