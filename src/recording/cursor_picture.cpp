// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/cursor_picture.h"

#include <QPainter>
#include <QPolygon>

QImage builtInCursorPicture()
{
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // The classic arrow: tip at the hot spot, a white body with a black outline.
    const QPoint t = kCursorHotSpot;
    QPolygon arrow;
    arrow << t << t + QPoint(0, 16) << t + QPoint(4, 12) << t + QPoint(7, 19) << t + QPoint(9, 18) << t + QPoint(6, 11)
          << t + QPoint(11, 11);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(arrow);
    painter.end();
    return picture;
}
