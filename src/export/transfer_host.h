// SPDX-License-Identifier: GPL-3.0-or-later
// What handing frames to a running image editor needs of the program around it: the
// frames, prompts and jobs, the desktop's windows and processes, our own window and the
// clipboard. Everything but services() and frames() is used on the window's thread only.
#pragma once

#include "board/host_base.h"
#include "platform/desktop_windows.h"
#include "platform/process_list.h"

#include <QByteArray>
#include <QList>
#include <optional>

class TransferHost : public HostBase {
public:
    // Prompts and jobs; the frames handed over.
    using HostBase::frames;
    using HostBase::services;
    virtual DesktopWindows& desktop() = 0;
    virtual QList<ProcessEntry> processes() = 0;
    // The main window as the desktop knows it.
    virtual ScreenWindow ownWindow() = 0;
    // Puts the picture on the system clipboard with the main window as its owner.
    virtual void putOnClipboard(const QByteArray& picture) = 0;
    // How often other programs fetched our clipboard's contents so far; nothing where
    // that cannot be seen.
    virtual std::optional<quint64> clipboardFetches() = 0;
    // A running recording ends, keeping its frames (nothing when none runs).
    virtual void stopRecording() = 0;

protected:
    using HostBase::HostBase;
};
