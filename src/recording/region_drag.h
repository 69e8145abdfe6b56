// SPDX-License-Identifier: GPL-3.0-or-later
// The rectangle dragged on the region overlay, kept apart from the confirmed region
// until the user says Yes.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class RegionDrag {
public:
    explicit RegionDrag(QSize screen) : screen_(screen) {}

    void press(QPoint at);
    void move(QPoint to)
    {
        if (dragging_)
            current_ = to;
    }
    // Ends the drag: the region to ask about, or nothing for a click that did not move.
    std::optional<QRect> release(QPoint at);
    void cancel() { dragging_ = false; }

    bool dragging() const { return dragging_; }
    // The region the drag covers now: normalised, at least 1 × 1, clipped to the screen
    // (an empty rect while no drag runs).
    QRect region() const;

private:
    QSize screen_;
    bool dragging_ = false;
    QPoint start_;
    QPoint current_;
};
