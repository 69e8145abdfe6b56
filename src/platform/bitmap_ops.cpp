// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bitmap_ops.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

QImage rotateBitmap(const QImage& picture, double degrees, Colour fill)
{
    if (picture.isNull() || !std::isfinite(degrees))
        return picture;
    const double turn = std::fmod(degrees, 360.0);
    const double quarters = turn / 90.0;
    if (quarters == std::floor(quarters)) // exact: no resampling, no fill
        return picture.convertToFormat(QImage::Format_RGB32).transformed(QTransform().rotate(turn));

    const double radians = turn * M_PI / 180.0;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    const double w = picture.width();
    const double h = picture.height();
    // A hair of tolerance keeps rounding noise from adding a whole row or column.
    const int newW = std::max(1, int(std::ceil(w * c + h * s - 1e-6)));
    const int newH = std::max(1, int(std::ceil(w * s + h * c - 1e-6)));
    QImage turned(newW, newH, QImage::Format_RGB32);
    turned.fill(toQRgb(fill));
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.translate(newW / 2.0, newH / 2.0);
    painter.rotate(turn);
    painter.drawImage(QPointF(-w / 2.0, -h / 2.0), picture);
    painter.end();
    return turned;
}

QImage flipBitmap(const QImage& picture, bool horizontal, bool vertical)
{
    return picture.mirrored(horizontal, vertical);
}
