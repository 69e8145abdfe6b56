// SPDX-License-Identifier: GPL-3.0-or-later
// The check run of a new program: started with kStartCheckArgument, a program that runs
// answers "Tamberly <version>" on its first line and exits with code 0, needing no
// display. An update puts a new program in place only after it answered so.
#pragma once

#include <QByteArray>
#include <QString>

inline constexpr char kStartCheckArgument[] = "--version-check";

// The answer of a program of this version: "Tamberly <version>\n".
QByteArray startCheckAnswer(const QString& version);
// True when `output` (what the program wrote) begins with a line "Tamberly <version>"
// whose version is not empty.
bool isStartCheckAnswer(const QByteArray& output);
