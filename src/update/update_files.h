// SPDX-License-Identifier: GPL-3.0-or-later
// The update files in the program folder: which names the server may use, and putting
// each downloaded file in place.
#pragma once

#include "platform/zip_archive.h"

#include <QString>

// True for a plain file name: not empty, no folder or drive part ("/", "\", ":"), no
// "..", not starting with "-", no control character and none of the command
// interpreter's special characters (& | ^ % < > and quotation marks).
bool isPlainUpdateFileName(const QString& name);

// True when the name's last three characters, in upper case, are "ZIP".
bool isZipUpdateFile(const QString& name);

// Where a file being downloaded lies: folder + "/" + name + ".tmp".
QString downloadPath(const QString& folder, const QString& name);

// Puts a downloaded update file that is not the last in place: a ZIP package is
// extracted into the folder (every entry checked first) and kept under its name, any
// other file takes its name. False, with the reason in `error`, when nothing of it was
// installed (entries already extracted stay).
bool installUpdateFile(const QString& folder, const QString& name, const ZipLimits& limits, QString* error);

// The file that replaces the program, made from the last update file: the download
// itself, or for a ZIP package the entry bearing the program's file name, extracted to
// folder + "/" + that name + ".tmp". Nothing, with the reason in `error`, on failure.
std::optional<QString> replacementFile(const QString& folder, const QString& name, const QString& programName,
                                       const ZipLimits& limits, QString* error);
