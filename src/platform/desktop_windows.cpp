// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_windows.h"

#include "platform/log.h"
#include "platform/xcb_reply.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// No program has more windows than this; a longer list is cut.
constexpr uint32_t kMaxListedWindows = 65536;
// Depth of window trees and owner chains walked.
constexpr int kMaxDepth = 64;

constexpr xcb_keysym_t kControlL = 0xffe3;
constexpr xcb_keysym_t kLetterV = 0x0076;

class NoDesktop final : public DesktopWindows {
public:
    bool available() const override { return false; }
    QList<ScreenWindow> clientWindows() override { return {}; }
    qint64 windowPid(ScreenWindow) override { return 0; }
    QStringList windowClass(ScreenWindow) override { return {}; }
    QList<ScreenWindow> descendants(ScreenWindow) override { return {}; }
    ScreenWindow transientFor(ScreenWindow) override { return 0; }
    bool shown(ScreenWindow) override { return false; }
    ScreenWindow activeWindow() override { return 0; }
    void requestActivation(ScreenWindow) override {}
    bool typeCtrlV() override { return false; }
};

class X11Desktop final : public DesktopWindows {
public:
    X11Desktop(xcb_connection_t* conn, xcb_window_t root) : conn_(conn), root_(root)
    {
        clientListAtom_ = atom("_NET_CLIENT_LIST");
        pidAtom_ = atom("_NET_WM_PID");
        activeAtom_ = atom("_NET_ACTIVE_WINDOW");
    }
    ~X11Desktop() override
    {
        if (keySymbols_)
            xcb_key_symbols_free(keySymbols_);
        xcb_disconnect(conn_);
    }

    bool available() const override { return true; }

    QList<ScreenWindow> clientWindows() override { return windowList(root_, clientListAtom_, kMaxListedWindows); }

    qint64 windowPid(ScreenWindow window) override
    {
        const QByteArray value = property(window, pidAtom_, XCB_ATOM_CARDINAL, 1);
        if (value.size() != 4)
            return 0;
        uint32_t pid = 0;
        std::memcpy(&pid, value.constData(), 4);
        return pid;
    }

    QStringList windowClass(ScreenWindow window) override
    {
        return parseWindowClass(property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256));
    }

    QList<ScreenWindow> descendants(ScreenWindow window) override
    {
        QList<ScreenWindow> all;
        addDescendants(window, all, 0);
        return all;
    }

    ScreenWindow transientFor(ScreenWindow window) override
    {
        const QList<ScreenWindow> owner = windowList(window, XCB_ATOM_WM_TRANSIENT_FOR, 1);
        return owner.isEmpty() ? 0 : owner.first();
    }

    bool shown(ScreenWindow window) override
    {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    ScreenWindow activeWindow() override
    {
        const QList<ScreenWindow> active = windowList(root_, activeAtom_, 1);
        if (!active.isEmpty())
            return active.first();
        Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        return f && f->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? f->focus : 0;
    }

    void requestActivation(ScreenWindow window) override
    {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = activeAtom_;
        event.data.data32[0] = 2; // source: a pager, on the user's behalf
        event.data.data32[1] = XCB_CURRENT_TIME;
        event.data.data32[2] = activeWindow();
        xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(conn_);
    }

    bool typeCtrlV() override
    {
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(conn_, &xcb_test_id);
        if (!test || !test->present) {
            qCWarning(lcX11) << "no XTEST on this display: no key can be typed";
            return false;
        }
        if (!keySymbols_)
            keySymbols_ = xcb_key_symbols_alloc(conn_);
        const xcb_keycode_t control = keyCode(kControlL);
        const xcb_keycode_t letter = keyCode(kLetterV);
        if (!control || !letter) {
            qCWarning(lcX11) << "the keyboard has no Control or V key: no Ctrl+V typed";
            return false;
        }
        xcb_test_fake_input(conn_, XCB_KEY_PRESS, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(conn_, XCB_KEY_PRESS, letter, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(conn_, XCB_KEY_RELEASE, letter, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(conn_, XCB_KEY_RELEASE, control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // A round trip: the keys have reached the server when it answers.
        Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        return sync != nullptr;
    }

private:
    xcb_keycode_t keyCode(xcb_keysym_t symbol)
    {
        if (!keySymbols_)
            return 0;
        std::unique_ptr<xcb_keycode_t, FreeReply<xcb_keycode_t>> codes(
            xcb_key_symbols_get_keycode(keySymbols_, symbol));
        return codes ? codes.get()[0] : 0;
    }

    void addDescendants(xcb_window_t window, QList<ScreenWindow>& all, int depth)
    {
        if (depth >= kMaxDepth || all.size() >= qsizetype(kMaxListedWindows))
            return;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr));
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            all.append(children[i]);
            addDescendants(children[i], all, depth + 1);
        }
    }

    QList<ScreenWindow> windowList(xcb_window_t window, xcb_atom_t name, uint32_t most)
    {
        const QByteArray value = property(window, name, XCB_ATOM_WINDOW, most);
        QList<ScreenWindow> windows;
        for (qsizetype at = 0; at + 4 <= value.size(); at += 4) {
            uint32_t id = 0;
            std::memcpy(&id, value.constData() + at, 4);
            if (id)
                windows.append(id);
        }
        return windows;
    }

    // The property's bytes when it has the type and a format of 8 or 32 bits (32-bit
    // values as host-order words); at most `longs` 32-bit units are read.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t longs)
    {
        if (!window || name == XCB_ATOM_NONE)
            return {};
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, name, type, 0, longs), nullptr));
        if (!r || r->type != type || (r->format != 8 && r->format != 32))
            return {};
        const int length = xcb_get_property_value_length(r.get());
        if (length <= 0)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())), length);
    }

    xcb_atom_t atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t* conn_;
    xcb_window_t root_;
    xcb_key_symbols_t* keySymbols_ = nullptr;
    xcb_atom_t clientListAtom_ = XCB_ATOM_NONE;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
};

} // namespace

QStringList parseWindowClass(const QByteArray& bytes)
{
    QStringList names;
    qsizetype start = 0;
    while (names.size() < 2 && start < bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        names.append(QString::fromLatin1(bytes.constData() + start, end - start));
        start = end + 1;
    }
    return names;
}

std::unique_ptr<DesktopWindows> createDesktopWindows()
{
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    if (!conn || xcb_connection_has_error(conn)) {
        if (conn)
            xcb_disconnect(conn);
        qCWarning(lcX11) << "no X display: no other program's window can be found";
        return std::make_unique<NoDesktop>();
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(conn);
        return std::make_unique<NoDesktop>();
    }
    return std::make_unique<X11Desktop>(conn, it.data->root);
}
