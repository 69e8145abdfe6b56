// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clipboard_requests.h"

#include "platform/xcb_reply.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstring>

struct ClipboardRequests::Filter final : QAbstractNativeEventFilter {
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    // Asking only for the list of formats, the time or several at once is no fetch yet.
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t timestamp = XCB_ATOM_NONE;
    quint64 count = 0;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            return false;
        const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
        if (request->selection == clipboard && request->target != targets && request->target != timestamp)
            ++count;
        return false; // Qt answers it
    }
};

namespace {

xcb_atom_t internAtom(xcb_connection_t* conn, const char* name)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

ClipboardRequests::ClipboardRequests()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !QCoreApplication::instance())
        return;
    // Atoms are the server's: our own short connection names them as Qt's does.
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (!conn || xcb_connection_has_error(conn)) {
        if (conn)
            xcb_disconnect(conn);
        return;
    }
    auto filter = std::make_unique<Filter>();
    filter->clipboard = internAtom(conn, "CLIPBOARD");
    filter->targets = internAtom(conn, "TARGETS");
    filter->timestamp = internAtom(conn, "TIMESTAMP");
    xcb_disconnect(conn);
    if (filter->clipboard == XCB_ATOM_NONE)
        return;
    QCoreApplication::instance()->installNativeEventFilter(filter.get());
    filter_ = std::move(filter);
}

ClipboardRequests::~ClipboardRequests()
{
    if (filter_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
}

bool ClipboardRequests::watching() const
{
    return filter_ != nullptr;
}

quint64 ClipboardRequests::dataRequests() const
{
    return filter_ ? filter_->count : 0;
}
