// SPDX-License-Identifier: GPL-3.0-or-later
// Rectangles in board or screen pixels and the integer clamps every layer shares.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <limits>

// A 64-bit intermediate cut into the 32-bit range (coordinates from records and drafts
// may be anything; arithmetic on them is done in 64 bits and clamped back).
inline qint32 clampToInt32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Left, top, right, bottom. right and bottom lie one past the last pixel for areas.
struct Rect {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
    bool operator==(const Rect&) const = default;

    qint64 width() const { return qint64(right) - left; }
    qint64 height() const { return qint64(bottom) - top; }
    // left <= right, top <= bottom.
    Rect normalised() const
    {
        return Rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    }
    // Every edge cut into 0 .. width, 0 .. height (an area of that size at the origin).
    Rect clampedTo(qint32 width, qint32 height) const
    {
        const qint32 w = std::max<qint32>(width, 0);
        const qint32 h = std::max<qint32>(height, 0);
        return Rect{std::clamp(left, 0, w), std::clamp(top, 0, h), std::clamp(right, 0, w), std::clamp(bottom, 0, h)};
    }
};
