// SPDX-License-Identifier: GPL-3.0-or-later
// What handing frames to a running image editor needs of the program around it: the
// frames and prompts, the desktop's windows and processes, our own window, the clipboard,
// the progress bar 进度条1 and whether the window is closing.
#pragma once

#include "platform/desktop_windows.h"
#include "platform/process_list.h"

#include <QByteArray>
#include <QList>
#include <optional>

struct CoreGlobals;

class TransferHost {
public:
    virtual ~TransferHost() = default;

    virtual CoreGlobals& core() = 0;
    virtual DesktopWindows& desktop() = 0;
    virtual QList<ProcessEntry> processes() = 0;
    // The main window as the desktop knows it.
    virtual ScreenWindow ownWindow() = 0;
    // Puts the picture on the system clipboard with the main window as its owner.
    virtual void putOnClipboard(const QByteArray& picture) = 0;
    // How often other programs fetched our clipboard's contents so far; nothing where
    // that cannot be seen.
    virtual std::optional<quint64> clipboardFetches() = 0;
    // 进度条1.
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgress(int value) = 0;
    // True once the main window is closing: a transfer stops.
    virtual bool closing() const = 0;
};
