// SPDX-License-Identifier: GPL-3.0-or-later
// Other programs' windows on the X desktop: which windows the window manager lists, whose
// they are, their classes, which one is active; activating one and typing Ctrl+V into the
// active one. Behind an interface so that tests without a desktop can answer.
#pragma once

#include "platform/x11_screen.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <memory>

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;
    // False where no display can be reached: then nothing is listed or sent.
    virtual bool available() const = 0;
    // The windows the window manager manages (_NET_CLIENT_LIST), oldest first.
    virtual QList<ScreenWindow> clientWindows() = 0;
    // The process that owns the window (_NET_WM_PID); 0 when it does not say.
    virtual qint64 windowPid(ScreenWindow window) = 0;
    // WM_CLASS: instance and class name; empty when the window has none.
    virtual QStringList windowClass(ScreenWindow window) = 0;
    // Every window below `window`, depth first, each followed by its own descendants.
    virtual QList<ScreenWindow> descendants(ScreenWindow window) = 0;
    // WM_TRANSIENT_FOR: the window this one belongs to; 0 for none.
    virtual ScreenWindow transientFor(ScreenWindow window) = 0;
    // Mapped and on the screen.
    virtual bool shown(ScreenWindow window) = 0;
    // _NET_ACTIVE_WINDOW, else the window with the input focus; 0 for none.
    virtual ScreenWindow activeWindow() = 0;
    // Asks the window manager to activate the window (as a pager does). Whether it did
    // shows in activeWindow() a little later.
    virtual void requestActivation(ScreenWindow window) = 0;
    // Types Ctrl+V (XTEST) into whatever has the keyboard focus. False when it cannot.
    virtual bool typeCtrlV() = 0;
};

// The X server of $DISPLAY on a connection of its own; a desktop with nothing on it (not
// available) when it cannot be reached.
std::unique_ptr<DesktopWindows> createDesktopWindows();

// WM_CLASS property bytes: two NUL-ended texts, instance then class. Missing parts are
// left out; bytes after the second text are ignored.
QStringList parseWindowClass(const QByteArray& bytes);
