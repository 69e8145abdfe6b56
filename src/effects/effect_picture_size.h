// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a picture file given to an effect is too large for the program to use, and
// what the user is told then.
#pragma once

#include <QSize>
#include <QString>

// Larger picture files are not read at all.
inline constexpr qint64 kMaxEffectPictureFileBytes = qint64(512) * 1024 * 1024;

// The message for a picture file that is too large, naming the limit it passes: its
// `fileBytes`, or the `size` its header announces (invalid when unknown). Empty when
// neither is too large.
QString pictureTooLargeMessage(const QString& fileName, qint64 fileBytes, QSize size);
