// SPDX-License-Identifier: GPL-3.0-or-later
// Putting a finished file in place of another in one step.
#pragma once

#include <QString>

// Gives `from` the name `to`, replacing a file of that name atomically: `from` is
// synced to disk first (and made executable when asked), the folder after the rename.
// A running program can be replaced this way: it keeps its old file until it ends.
// False, with the reason in `error`, when `from` stays where it was.
bool replaceFile(const QString& from, const QString& to, bool executable, QString* error);
// Gives `file` the second name `second` (a hard link, or a copy where the file system
// has none; a file of that name goes first), so that its bytes stay there when the first
// name is given to another file. False, with the reason in `error`.
bool keepUnderSecondName(const QString& file, const QString& second, QString* error);
