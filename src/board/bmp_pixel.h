// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one pixel's colour out of BMP bytes (file header + info header), as the hit
// test and the add-picture dialog need it.
#pragma once

#include <QByteArray>

// The colour 0x00BBGGRR of pixel (x, y), (0, 0) being the picture's top-left pixel, or
// -1 when the pixel cannot be read: no "BM", a compression other than BI_RGB and
// BI_BITFIELDS, a bit count other than 1, 4, 8, 16, 24 and 32, a width <= 0 or height 0,
// a pixel outside the picture, or any byte it needs lying outside the input.
// Pixels start at the file header's bfOffBits.
qint32 readBmpPixel(const QByteArray& bytes, qint32 x, qint32 y);
