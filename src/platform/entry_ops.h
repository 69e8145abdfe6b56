// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming and deleting folder entries the way a file chooser needs: a rename never
// replaces what is already there, and deleting a symbolic link removes the link only.
#pragma once

#include <QString>

// Renames `from` to `to` in one step that fails when `to` exists. False with the reason
// in `error` (for the user) when it did not happen.
bool renameNoReplace(const QString& from, const QString& to, QString* error = nullptr);

// Removes a file, a symbolic link (never what it points at) or a folder with everything
// in it (links inside are removed, not followed). False when the entry is still there.
bool removeEntry(const QString& path);
