// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/region_drag.h"

#include <algorithm>

void RegionDrag::press(QPoint at)
{
    dragging_ = true;
    start_ = at;
    current_ = at;
}

std::optional<QRect> RegionDrag::release(QPoint at)
{
    if (!dragging_)
        return std::nullopt;
    current_ = at;
    const QRect r = region();
    dragging_ = false;
    if (at == start_ || r.isEmpty())
        return std::nullopt;
    return r;
}

QRect RegionDrag::region() const
{
    if (!dragging_)
        return {};
    // The pixels from the smaller to the larger coordinate, the larger one left out.
    const int left = std::min(start_.x(), current_.x());
    const int top = std::min(start_.y(), current_.y());
    const int width = std::max(1, std::abs(current_.x() - start_.x()));
    const int height = std::max(1, std::abs(current_.y() - start_.y()));
    return QRect(left, top, width, height).intersected(QRect(QPoint(0, 0), screen_));
}
