// SPDX-License-Identifier: GPL-3.0-or-later
// Re-encoding picture bytes into one of the numbered picture formats.
#pragma once

#include <QByteArray>

// Decodes `input` and encodes it as format 1 BMP, 2 JPEG, 3 GIF, 4 TIFF or
// 5 PNG into `output`. Any other number, undecodable input or an encoder
// error: false, and `output` is left untouched. `input` and `output` may be
// the same variable.
bool convertPictureFormat(const QByteArray& input, int format, QByteArray& output);
