// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/region_overlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

RegionOverlay::RegionOverlay(const QImage& frozenScreen, Confirm confirm)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , frozen_(frozenScreen)
    , drag_(frozenScreen.size())
    , confirm_(std::move(confirm))
{
    setObjectName(QStringLiteral("RegionOverlayWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setGeometry(0, 0, frozen_.width(), frozen_.height());
    setFixedSize(frozen_.size());
}

void RegionOverlay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(event->rect(), frozen_, event->rect());
    const QRect r = band_;
    if (r.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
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
        drag_.press(event->position().toPoint());
        band_ = QRect();
        update();
    }
}

void RegionOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!drag_.dragging())
        return;
    drag_.move(event->position().toPoint());
    band_ = drag_.region();
    update();
}

void RegionOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<QRect> region = drag_.release(event->position().toPoint());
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
