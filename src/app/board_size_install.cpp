// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/board_size_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/window_board_host.h"

#include <QActionGroup>
#include "board/board_widget.h"
#include "board/properties.h"

#include <QLabel>
#include <QMouseEvent>

BoardSizeLink::BoardSizeLink(MainWindow& window)
    : QObject(&window), window_(window), canvases_(window.state().board.canvases)
{
    const struct {
        QLabel* label;
        ResizeHandle tag;
        Qt::CursorShape pointer;
    } handles[] = {
        {window.handleRight(), ResizeHandle::Right, Qt::SizeHorCursor},
        {window.handleCorner(), ResizeHandle::Corner, Qt::SizeFDiagCursor},
        {window.handleBottom(), ResizeHandle::Bottom, Qt::SizeVerCursor},
    };
    for (const auto& h : handles) {
        h.label->setProperty("tag", int(h.tag));
        h.label->setCursor(h.pointer);
        h.label->installEventFilter(this);
        h.label->hide();
    }
    window.clientArea()->installEventFilter(this);
}

QRect BoardSizeLink::boardGeometry() const
{
    return QRect(window_.board()->pos(), canvases_.mainBoard.size());
}

void BoardSizeLink::placeHandles()
{
    const HandlePlaces places = resizeHandlePlaces(boardGeometry());
    window_.handleRight()->move(places.right);
    window_.handleCorner()->move(places.corner);
    window_.handleBottom()->move(places.bottom);
    if (window_.handleRight()->isHidden())
        for (QLabel* h : {window_.handleRight(), window_.handleCorner(), window_.handleBottom()}) {
            h->show();
            h->raise();
        }
}

void BoardSizeLink::hideHandles()
{
    drag_.end();
    for (QLabel* h : {window_.handleRight(), window_.handleCorner(), window_.handleBottom()})
        h->hide();
}

void BoardSizeLink::toggleHandles()
{
    if (window_.handleRight()->isHidden())
        placeHandles();
    else
        hideHandles();
}

ResizeHandle BoardSizeLink::handleOf(QObject* watched) const
{
    for (QLabel* h : {window_.handleRight(), window_.handleCorner(), window_.handleBottom()})
        if (watched == h)
            return ResizeHandle(h->property("tag").toInt());
    return ResizeHandle::None;
}

bool BoardSizeLink::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* client = window_.clientArea();
    const QPoint at = client->mapFromGlobal(mouse->globalPosition().toPoint());
    const ResizeHandle handle = handleOf(watched);
    const bool onClient = watched == client;
    // Only the window's free area and the handles: an event passed up from a control is not ours.
    if (!onClient && handle == ResizeHandle::None)
        return false;
    if (onClient && type == QEvent::MouseButtonPress && client->childAt(at))
        return false;

    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (handle != ResizeHandle::None)
            drag_.begin(handle, mouse->position().toPoint());
        else
            toggleHandles();
        return true;
    case QEvent::MouseMove:
        if (!drag_.dragging)
            return false;
        {
            const QSize size = drag_.sizeAt(at, boardGeometry());
            setBoardSize(canvases_, size.width(), size.height(), false);
            placeHandles();
        }
        return true;
    default: // the release
        if (mouse->button() != Qt::LeftButton)
            return false;
        drag_.end();
        resizeWorkBoards(canvases_);
        return true;
    }
}

void installBoardSize(MainWindow& window, WindowBoardHost& host)
{
    auto* link = new BoardSizeLink(window);
    link->setObjectName(QStringLiteral("BoardSizeLink"));
    host.setBoardSizeLink(link);
}
