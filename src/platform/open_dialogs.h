// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog runs its own loop while the handler that opened it waits below it on the
// stack, with the window that handler belongs to. A window that closes itself (at a run's
// end, say) must not go while such a handler waits: its close waits until every dialog
// opened meanwhile has been closed.
#pragma once

class QWidget;

// Held while a dialog runs (the file chooser, the colour chooser, a message box).
class OpenDialogScope {
public:
    OpenDialogScope();
    ~OpenDialogScope();
    OpenDialogScope(const OpenDialogScope&) = delete;
    OpenDialogScope& operator=(const OpenDialogScope&) = delete;
};

// True while a dialog runs.
bool dialogOpen();

// Closes the window now, or, while a dialog runs, once the last one has been closed and
// the handlers that opened them have the window back. A window gone by then is passed over.
void closeWhenNoDialogOpen(QWidget* window);
