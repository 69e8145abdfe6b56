// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/digest.h"
#include <QCryptographicHash>

QString digestText(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
