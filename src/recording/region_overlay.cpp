// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/region_overlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

RegionOverlay::RegionOverlay(const QImage& frozenScreen, Confirm confirm)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), frozen_(frozenScreen),
      drag_(frozenScreen.size()), confirm_(std::move(confirm))
{
    setObjectName(QStringLiteral("RegionOverlayWindow"));
    // Modal itself: opened by a hotkey while a dialog such as 设置 waits for an answer,
    // it is the newest modal window and takes the mouse and keys until it closes,
    // instead of being blocked by the dialog under it.
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    // The snapshot is in screen pixels, the widget in logical ones: on a scaled screen
    // the overlay is the snapshot's size divided by the ratio.
    ratio_ = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    const QSize logical = (QSizeF(frozen_.size()) / ratio_).toSize();
    setGeometry(0, 0, logical.width(), logical.height());
    setFixedSize(logical);
}

QPoint RegionOverlay::toScreenPixels(QPointF at) const
{
    return QPoint(qRound(at.x() * ratio_), qRound(at.y() * ratio_));
}

void RegionOverlay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Screen pixel for screen pixel: the logical rectangle takes ratio × its size of the snapshot.
    const QRectF target = event->rect();
    painter.drawImage(target, frozen_, QRectF(target.topLeft() * ratio_, target.size() * ratio_));
    const QRect r = band_;
    if (r.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.scale(1.0 / ratio_, 1.0 / ratio_); // the band is in screen pixels
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    // Outline on the pixels just outside the region.
    painter.drawRect(r.adjusted(-1, -1, 0, 0));
}

void RegionOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        drag_.cancel();
        close();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        drag_.press(toScreenPixels(event->position()));
        band_ = QRect();
        update();
    }
}

void RegionOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!drag_.dragging())
        return;
    drag_.move(toScreenPixels(event->position()));
    band_ = drag_.region();
    update();
}

void RegionOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<QRect> region = drag_.release(toScreenPixels(event->position()));
    band_ = region.value_or(QRect());
    update();
    if (!region)
        return;
    // The question must not hide behind the overlay.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    const Answer answer = confirm_ ? confirm_(*region) : Answer::Close;
    if (answer != Answer::DragAgain)
        close();
}

void RegionOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}
