// SPDX-License-Identifier: GPL-3.0-or-later
// A small X client for black-box tests: finds a program's window and asks it to close,
// as the close button of the window frame does.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class X11Client {
public:
    X11Client();
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool connected() const { return conn_ != nullptr; }
    // A top-level window of process `pid` whose title is `title`.
    std::optional<uint32_t> findWindow(qint64 pid, const QString& title);
    // Sends WM_DELETE_WINDOW.
    bool requestClose(uint32_t window);

private:
    std::optional<uint32_t> search(uint32_t window, qint64 pid, const QString& title, int depth);
    uint32_t atom(const char* name);

    struct xcb_connection_t* conn_ = nullptr;
    uint32_t root_ = 0;
};
