// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/x11_client.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

X11Client::X11Client()
{
    if (!std::getenv("DISPLAY"))
        return;
    int screenNumber = 0;
    conn_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn_)) {
        xcb_disconnect(conn_);
        conn_ = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;
}

X11Client::~X11Client()
{
    if (conn_)
        xcb_disconnect(conn_);
}

uint32_t X11Client::atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const uint32_t result = reply ? uint32_t(reply->atom) : uint32_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::optional<uint32_t> X11Client::findWindow(qint64 pid, const QString& title)
{
    if (!conn_)
        return std::nullopt;
    return search(root_, pid, title, 0);
}

std::optional<uint32_t> X11Client::search(uint32_t window, qint64 pid, const QString& title, int depth)
{
    auto property = [&](uint32_t name, uint32_t type) -> QByteArray {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, name, type, 0, 1024), nullptr);
        QByteArray value;
        if (reply)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    };
    const QByteArray pidValue = property(atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (pidValue.size() == 4) {
        uint32_t windowPid = 0;
        std::memcpy(&windowPid, pidValue.constData(), 4);
        if (windowPid == uint32_t(pid)
            && QString::fromUtf8(property(atom("_NET_WM_NAME"), atom("UTF8_STRING"))) == title)
            return window;
    }
    if (depth > 3)
        return std::nullopt;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr);
    if (!tree)
        return std::nullopt;
    std::optional<uint32_t> found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
        found = search(children[i], pid, title, depth + 1);
    std::free(tree);
    return found;
}

bool X11Client::requestClose(uint32_t window)
{
    if (!conn_)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    return xcb_flush(conn_) > 0;
}
