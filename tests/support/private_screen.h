// SPDX-License-Identifier: GPL-3.0-or-later
// An X server of a test's own: Xvfb with openbox, a tray (trayer) when asked for, and a
// red desktop under everything, so that a test can start the real program on it, type
// its hotkeys through XTEST and see where its windows are, without disturbing the
// screen the other tests share (and with or without a tray, whatever that one has).
#pragma once

#include "support/wait.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

class PrivateScreen {
public:
    // The red the desktop shows.
    static constexpr quint32 kDesktopRed = 0xff0000;

    PrivateScreen() = default;
    PrivateScreen(const PrivateScreen&) = delete;
    PrivateScreen& operator=(const PrivateScreen&) = delete;
    ~PrivateScreen()
    {
        if (conn_)
            xcb_disconnect(conn_);
        for (QProcess* p : {&tray_, &windowManager_, &server_})
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
    }

    // The programs a private screen needs; empty when all are there.
    static QString missingTools(bool tray)
    {
        QStringList tools{QStringLiteral("Xvfb"), QStringLiteral("openbox")};
        if (tray)
            tools << QStringLiteral("trayer");
        for (const QString& tool : tools)
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return tool;
        return {};
    }

    // Starts the server, the window manager, the tray when asked for and the desktop.
    // False, with the reason in `why`, when any of them did not come up.
    bool start(bool tray, QString& why, QSize size = QSize(1920, 1080))
    {
        QTemporaryFile displayFile;
        if (!displayFile.open()) {
            why = QStringLiteral("no temporary file");
            return false;
        }
        // The server writes its display number to the descriptor given; a machine that
        // hands out display numbers names the one to take in TAMBERLY_TEST_DISPLAY.
        server_.setStandardOutputFile(displayFile.fileName());
        QStringList arguments{QStringLiteral("-displayfd"),
                              QStringLiteral("1"),
                              QStringLiteral("-screen"),
                              QStringLiteral("0"),
                              QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                              QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")};
        if (const QString given = qEnvironmentVariable("TAMBERLY_TEST_DISPLAY"); !given.isEmpty())
            arguments.prepend(given);
        server_.start(QStringLiteral("Xvfb"), arguments);
        if (!server_.waitForStarted()
            || !waitUntil([&] { return displayFile.size() > 0 || server_.state() == QProcess::NotRunning; })) {
            why = QStringLiteral("Xvfb did not start");
            return false;
        }
        displayFile.seek(0);
        const QByteArray number = displayFile.readAll().trimmed();
        // Another server on the display asked for: this one gave up.
        QTest::qWait(100);
        if (number.isEmpty() || server_.state() != QProcess::Running) {
            why = QStringLiteral("Xvfb gave no display number, or ended");
            return false;
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
        conn_ = xcb_connect(display_.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(conn_)) {
            why = QStringLiteral("no connection to %1").arg(display_);
            return false;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        windowManager_.setProcessEnvironment(environment());
        windowManager_.setStandardOutputFile(QProcess::nullDevice());
        windowManager_.setStandardErrorFile(QProcess::nullDevice());
        windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!windowManager_.waitForStarted()
            || !waitUntil([&] { return selectionOwner("WM_S0") != XCB_WINDOW_NONE; })) {
            why = QStringLiteral("openbox did not start");
            return false;
        }
        makeDesktop(size);
        if (tray) {
            tray_.setProcessEnvironment(environment());
            tray_.setStandardOutputFile(QProcess::nullDevice());
            tray_.setStandardErrorFile(QProcess::nullDevice());
            tray_.start(QStringLiteral("trayer"),
                        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                         QStringLiteral("--width"), QStringLiteral("200"), QStringLiteral("--height"),
                         QStringLiteral("24")});
            if (!tray_.waitForStarted()
                || !waitUntil([&] { return selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE; })) {
                why = QStringLiteral("trayer did not start");
                return false;
            }
        }
        return true;
    }

    QString display() const { return display_; }
    // The environment a program started on this screen gets.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // A key down and up through XTEST (keysym, as 0xffbf for F2); returns once the
    // server has both.
    void typeKey(quint32 keysym)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        xcb_test_fake_input(conn_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(conn_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

    // The top-level windows of process `pid` (by _NET_WM_PID) that show on the screen,
    // each as the rectangle of its outermost frame.
    std::vector<QRect> shownWindowsOf(qint64 pid)
    {
        std::vector<QRect> out;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr));
        if (!tree)
            return out;
        const xcb_window_t* frames = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t frame = frames[i];
            if (!viewable(frame) || !belongsTo(frame, pid, 0))
                continue;
            Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, frame), nullptr));
            if (g)
                out.push_back(QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width));
        }
        return out;
    }

    // How many windows of process `pid` the window manager lists as minimised (iconic
    // in _NET_CLIENT_LIST): where a task bar shows them.
    int minimisedWindowsOf(qint64 pid)
    {
        Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024), nullptr));
        if (!list)
            return 0;
        const auto* clients = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
        const xcb_atom_t wmState = atom("WM_STATE");
        int n = 0;
        for (int i = 0; i < xcb_get_property_value_length(list.get()) / 4; ++i) {
            Reply<xcb_get_property_reply_t> state(
                xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, clients[i], wmState, wmState, 0, 2), nullptr));
            constexpr quint32 kIconicState = 3;
            if (state && xcb_get_property_value_length(state.get()) >= 4
                && *static_cast<const quint32*>(xcb_get_property_value(state.get())) == kIconicState
                && belongsTo(clients[i], pid, 2))
                ++n;
        }
        return n;
    }

private:
    template <typename T>
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    template <typename T>
    using Reply = std::unique_ptr<T, Free<T>>;

    xcb_atom_t atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_window_t selectionOwner(const char* name)
    {
        Reply<xcb_get_selection_owner_reply_t> r(
            xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, atom(name)), nullptr));
        return r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
    }

    bool viewable(xcb_window_t window)
    {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Whether the window, or one inside a window that names no process (a window
    // manager's frame holds the client), carries the process's id.
    bool belongsTo(xcb_window_t window, qint64 pid, int depth)
    {
        Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
        // Another program's window (a tray holding the program's icon, say) is not the program's.
        if (p && xcb_get_property_value_length(p.get()) == 4)
            return *static_cast<const quint32*>(xcb_get_property_value(p.get())) == quint32(pid);
        if (depth > 2)
            return false;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr));
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            if (belongsTo(children[i], pid, depth + 1))
                return true;
        return false;
    }

    // A desktop window all red, below every other window; the server paints it itself.
    void makeDesktop(QSize size)
    {
        const xcb_window_t desktop = xcb_generate_id(conn_);
        const uint32_t values[] = {kDesktopRed};
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, desktop, root_, 0, 0, uint16_t(size.width()),
                          uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL, values);
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, desktop, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &type);
        xcb_map_window(conn_, desktop);
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

    QProcess server_;
    QProcess windowManager_;
    QProcess tray_;
    QString display_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
};
