// SPDX-License-Identifier: GPL-3.0-or-later
// The vertices of a freehand line or polygon under way and the box they span.
#pragma once

#include "platform/geometry.h"

#include <QList>
#include <algorithm>
#include <QPoint>

struct Stroke {
    QList<QPoint> points;
    Rect dirty; // grown by every vertex after the first

    // Starts over at p; the box starts as (x, y, 0, 0).
    void restart(QPoint p)
    {
        points = {p};
        dirty = Rect{p.x(), p.y(), 0, 0};
    }
    // Grows the box to hold p.
    void grow(QPoint p)
    {
        dirty.left = std::min(dirty.left, p.x());
        dirty.right = std::max(dirty.right, p.x());
        dirty.top = std::min(dirty.top, p.y());
        dirty.bottom = std::max(dirty.bottom, p.y());
    }
};
