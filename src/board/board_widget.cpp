// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_widget.h"

#include "board/handles.h"
#include "board/key_state.h"

#include <QMouseEvent>
#include <QPainter>

int boardKeyState(Qt::KeyboardModifiers modifiers)
{
    int state = 0;
    for (const KeyRow& row : kKeyRows)
        if (modifiers & row.modifier)
            state += int(row.key);
    return state;
}

BoardWidget::BoardWidget(WorkBoards& canvases, BoardOverlay& overlay, QWidget* parent)
    : QWidget(parent), canvases_(canvases), boardOverlay_(overlay)
{
    setObjectName(QStringLiteral("主画板"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(canvases_.mainBoard.size());
    canvases_.mainBoardChanged = [this] { boardChanged(); };
    boardOverlay_.overlayChanged = [this] { update(); };
}

BoardWidget::~BoardWidget()
{
    canvases_.mainBoardChanged = nullptr;
    boardOverlay_.overlayChanged = nullptr;
}

void BoardWidget::setOverlay(std::function<void(QPainter&)> overlay)
{
    overlay_ = std::move(overlay);
    update();
}

void BoardWidget::clearOverlay()
{
    if (!overlay_)
        return;
    overlay_ = nullptr;
    update();
}

QSize BoardWidget::sizeHint() const
{
    return canvases_.mainBoard.size();
}

void BoardWidget::boardChanged()
{
    overlay_ = nullptr;
    // A repaint of the board takes the handles and the band off the screen.
    boardOverlay_.handlesOnScreen = false;
    boardOverlay_.bandOnScreen = false;
    const bool resized = size() != canvases_.mainBoard.size();
    if (resized) {
        resize(canvases_.mainBoard.size());
        updateGeometry();
    }
    update();
    if (resized)
        emit resizedToBoard();
}

void BoardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& picture = canvases_.mainBoard.image();
    painter.drawImage(0, 0, picture);
    // Whatever the widget shows beyond the picture is the board's background.
    const QColor background(toQRgb(canvases_.mainBoard.backgroundColour()));
    if (width() > picture.width())
        painter.fillRect(picture.width(), 0, width() - picture.width(), height(), background);
    if (height() > picture.height())
        painter.fillRect(0, picture.height(), picture.width(), height() - picture.height(), background);
    paintBoardOverlay(painter, boardOverlay_);
    if (overlay_)
        overlay_(painter);
}

void BoardWidget::mousePressEvent(QMouseEvent* event)
{
    emit mousePressed(event->button(), boardKeyState(event->modifiers()), event->position().toPoint());
}

void BoardWidget::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event->buttons(), boardKeyState(event->modifiers()), event->position().toPoint());
}

void BoardWidget::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseReleased(event->button(), boardKeyState(event->modifiers()), event->position().toPoint());
}
