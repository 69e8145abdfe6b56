// SPDX-License-Identifier: GPL-3.0-or-later
// A downloaded ".sig" file and the key setting on arbitrary bytes: the first 64 bytes
// are the signature of the rest, checked against the keys parsed from the same bytes
// and against keys taken from the bytes themselves.
#include "platform/signature.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> keys = parseEd25519Keys(QString::fromLatin1(bytes));
    for (const QByteArray& key : keys) {
        if (key.size() != kEd25519KeySize)
            abort();
    }
    const QByteArray fixedKey(kEd25519KeySize, '\x5a');
    (void)verifyEd25519(bytes.mid(64), bytes.left(64), keys + QList<QByteArray>{fixedKey, bytes.left(32)});
    return 0;
}
