// SPDX-License-Identifier: GPL-3.0-or-later
// Why a file could not be written, as the user is told it: the usual causes in the
// program's own words, any other in the system's.
#pragma once

#include <QString>

// The reason for the error number `error`: "磁盘空间不足", "没有写入权限", "文件夹不存在",
// "文件名无效" and a few more for the usual causes; the system's own text otherwise.
QString writeFailureReason(int error);

// The same for the text an error number was given by the system (strerror) or by Qt
// when it reported it, also after "what was done: " as the file services put it, and for
// Qt's own text of a name that is a folder. Any other text (one of the program's own)
// comes back as it is.
QString writeFailureReason(const QString& errorText);
