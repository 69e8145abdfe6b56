// SPDX-License-Identifier: GPL-3.0-or-later
// The file chooser's commands on the files themselves, without the window: up one
// folder, a new folder, renaming, and the result of 确定.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The place one folder up from a place text: its text before the last "/" ("/" for a
// folder right below the root). Nothing for the root, a place name or a text without "/".
std::optional<QString> upOneFolder(const QString& place);

// Makes 新建文件夹, else 新建文件夹0, 新建文件夹1, … in the folder; gives the name made,
// nothing when the folder does not exist or nothing could be made.
std::optional<QString> createNewFolder(const QString& folder);

// Why a name cannot be given to an entry ("" when it can): empty, ".", "..", a "/".
QString refusedEntryName(const QString& name);

// Renames the entry `oldName` of the folder to `newName`, never over an existing entry.
// "" when done, else why not (for the user).
QString renameFolderEntry(const QString& folder, const QString& oldName, const QString& newName);

// The result of 确定 for the chosen rows' paths in row order: each symbolic link resolved
// on its own, only existing regular files kept, joined by ";".
QString acceptedPaths(const QStringList& paths);
