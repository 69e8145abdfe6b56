// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion between QString and the GBK bytes the program stores on disk.
#pragma once

#include <QByteArray>
#include <QString>

// GBK bytes of a text; a character GBK cannot hold becomes "?".
QByteArray toGbk(const QString& text);

// Text of GBK bytes; each byte that does not start a valid (complete) sequence
// becomes U+FFFD and decoding goes on with the next byte.
QString fromGbk(const QByteArray& bytes);
QString fromGbk(const char* data, qsizetype size);

// Number of bytes of the GBK form of a text (a two-byte character counts 2).
qsizetype gbkLength(const QString& text);
