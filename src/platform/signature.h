// SPDX-License-Identifier: GPL-3.0-or-later
// Detached Ed25519 signatures: the raw 64-byte signature of a file's bytes, checked
// against raw 32-byte public keys.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

inline constexpr qsizetype kEd25519KeySize = 32;
inline constexpr qsizetype kEd25519SignatureSize = 64;

// True when `signature` is a valid Ed25519 signature of `message` under one of `keys`.
// A key or signature of the wrong size never verifies.
bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QList<QByteArray>& keys);

// Public keys written as hex texts separated by ",": each key 64 hex digits, blanks
// around it ignored. A piece that is no such key is left out and named in `rejected`.
QList<QByteArray> parseEd25519Keys(const QString& text, QStringList* rejected = nullptr);
