// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/open_dialogs.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace {

// Dialogs run on the window's thread only, one inside the other.
int openDialogs = 0;

std::vector<QPointer<QWidget>>& waitingToClose()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

} // namespace

OpenDialogScope::OpenDialogScope()
{
    ++openDialogs;
}

OpenDialogScope::~OpenDialogScope()
{
    if (--openDialogs > 0)
        return;
    // The last dialog is gone. A window closing itself goes through its own close (its
    // deletion, when it has one, comes once the handler below has returned).
    const std::vector<QPointer<QWidget>> windows = std::exchange(waitingToClose(), {});
    for (const QPointer<QWidget>& window : windows)
        if (window)
            window->close();
}

bool dialogOpen()
{
    return openDialogs > 0;
}

void closeWhenNoDialogOpen(QWidget* window)
{
    if (!window)
        return;
    if (openDialogs == 0) {
        window->close();
        return;
    }
    for (const QPointer<QWidget>& waiting : waitingToClose())
        if (waiting == window)
            return;
    waitingToClose().emplace_back(window);
}
