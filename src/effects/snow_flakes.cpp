// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/snow_flakes.h"

#include "platform/canvas.h"

#include <QPainter>
#include <QPointF>

#include <cmath>
#include <numbers>

namespace {

struct FlakeStyle {
    int width;
    int height;
    Colour background;
    bool branches;      // two side branches on every arm
    double centreShare; // radius of the solid centre as a share of the arm length; 0: none
    double penWidth;
};

QPointF along(QPointF from, double angle, double length)
{
    return from + QPointF(std::cos(angle) * length, -std::sin(angle) * length);
}

QImage drawFlake(const FlakeStyle& style)
{
    QImage image(style.width, style.height, QImage::Format_RGB32);
    image.fill(toQRgb(style.background));
    QPainter painter(&image);
    // No antialiasing: every pixel is either the flake's white or the background, so
    // keying the background out leaves no fringe.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::white, style.penWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QPointF centre((style.width - 1) / 2.0, (style.height - 1) / 2.0);
    const double arm = std::min(style.width, style.height) / 2.0 - 2.0;
    for (int k = 0; k < 6; ++k) {
        const double angle = std::numbers::pi / 2 + k * std::numbers::pi / 3;
        const QPointF tip = along(centre, angle, arm);
        painter.drawLine(centre, tip);
        if (style.branches)
            for (const double at : {0.45, 0.7}) {
                const QPointF fork = along(centre, angle, arm * at);
                const double length = arm * (at < 0.5 ? 0.3 : 0.22);
                painter.drawLine(fork, along(fork, angle + std::numbers::pi / 4, length));
                painter.drawLine(fork, along(fork, angle - std::numbers::pi / 4, length));
            }
    }
    if (style.centreShare > 0) {
        painter.setBrush(Qt::white);
        const double r = arm * style.centreShare;
        painter.drawEllipse(centre, r, r);
    }
    return image;
}

} // namespace

QImage builtinFlakePicture(int type)
{
    static const FlakeStyle styles[] = {
        {40, 45, 0xECECEC, true, 0.0, 2.0},
        {40, 37, 0xEEEEF9, true, 0.3, 2.0},
        {30, 35, 0xEEEEF9, false, 0.3, 2.0},
    };
    if (type < 0 || type >= int(std::size(styles)))
        return {};
    return drawFlake(styles[type]);
}
