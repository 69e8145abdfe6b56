// SPDX-License-Identifier: GPL-3.0-or-later
// Re-encoding picture bytes into one of the picture formats.
#pragma once

#include "core/picture_format.h"

#include <QByteArray>

// Decodes `input` and encodes it as `format` into `output`. PictureFormat::asCaptured
// (nothing to convert to), undecodable input or an encoder error: false, and `output`
// is left untouched. `input` and `output` may be the same variable.
bool convertPictureFormat(const QByteArray& input, PictureFormat format, QByteArray& output);
// The same for a format number (see kPictureFormats); a number no format has: false.
bool convertPictureFormat(const QByteArray& input, int format, QByteArray& output);
