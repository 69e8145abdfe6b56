// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recording/region_drag.h"

#include <QImage>
#include <QWidget>
#include <functional>

// RegionOverlayWindow: the frozen screen, 1:1 over the whole screen, on which the user
// drags the capture region. The band is drawn one pixel outside the region. Regions and
// the band are in screen (device) pixels, also where the screen is scaled.
class RegionOverlay final : public QWidget {
    Q_OBJECT
public:
    enum class Answer { Take, DragAgain, Close };
    // Called with the dragged region (screen pixels) when a drag ends; its answer decides
    // what happens.
    using Confirm = std::function<Answer(const QRect& region)>;

    RegionOverlay(const QImage& frozenScreen, Confirm confirm);

    const QImage& frozenScreen() const { return frozen_; }
    // The band shown now: the running drag, or the last one until the next press.
    QRect band() const { return band_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A position on the widget (logical) as a screen pixel.
    QPoint toScreenPixels(QPointF at) const;

    QImage frozen_;
    qreal ratio_ = 1.0; // screen pixels per logical pixel
    RegionDrag drag_;
    QRect band_;
    Confirm confirm_;
};
