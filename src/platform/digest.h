// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>

// Digest text of picture bytes (MD5, lower-case hex); only compared for equality.
QString digestText(const QByteArray& bytes);
