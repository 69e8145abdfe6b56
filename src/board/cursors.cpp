// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/cursors.h"

#include "board/handles.h"

#include <QPainter>
#include <QPixmap>

namespace {

QImage transparentImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QCursor toCursor(const BuiltInCursor& cursor)
{
    return QCursor(QPixmap::fromImage(cursor.picture), cursor.hotSpot.x(), cursor.hotSpot.y());
}

} // namespace

BuiltInCursor drawingCursorPicture()
{
    // A pencil pointing up-left with its tip on the hot spot.
    QImage image = transparentImage(32);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 220, 120));
    const QPoint body[] = {{4, 4}, {9, 6}, {26, 23}, {23, 26}, {6, 9}};
    p.drawPolygon(body, 5);
    p.setBrush(Qt::black);
    const QPoint tip[] = {{4, 4}, {6, 5}, {5, 6}};
    p.drawPolygon(tip, 3);
    p.end();
    return {image, QPoint(4, 4)};
}

BuiltInCursor pickerCursorPicture()
{
    // A dropper whose nib rests on the hot spot at the lower left.
    QImage image = transparentImage(16);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    const QPoint tube[] = {{2, 14}, {3, 11}, {10, 4}, {12, 6}, {5, 13}};
    p.drawPolygon(tube, 5);
    p.setBrush(Qt::black);
    p.drawRect(10, 2, 3, 3);
    p.end();
    return {image, QPoint(2, 14)};
}

BuiltInCursor eraserCursorPicture()
{
    // An eraser block hanging from the hot spot at the top left.
    QImage image = transparentImage(32);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(250, 180, 190));
    p.drawRect(0, 0, 20, 12);
    p.setBrush(QColor(120, 150, 230));
    p.drawRect(0, 12, 20, 6);
    p.end();
    return {image, QPoint(0, 0)};
}

QCursor cursorForPointer(int pointer)
{
    switch (pointer) {
    case kPointerCross:
        return QCursor(Qt::CrossCursor);
    case kPointerMove:
        return QCursor(Qt::SizeAllCursor);
    case kPointerAntiDiagonal:
        return QCursor(Qt::SizeBDiagCursor);
    case kPointerVertical:
        return QCursor(Qt::SizeVerCursor);
    case kPointerDiagonal:
        return QCursor(Qt::SizeFDiagCursor);
    case kPointerHorizontal:
        return QCursor(Qt::SizeHorCursor);
    case kPointerDrawing: {
        static const QCursor cursor = toCursor(drawingCursorPicture());
        return cursor;
    }
    case kPointerPicker: {
        static const QCursor cursor = toCursor(pickerCursorPicture());
        return cursor;
    }
    case kPointerEraser: {
        static const QCursor cursor = toCursor(eraserCursorPicture());
        return cursor;
    }
    default:
        return QCursor(Qt::ArrowCursor);
    }
}
