// SPDX-License-Identifier: GPL-3.0-or-later
// Whether picture bytes are a whole picture, told without decoding its pixels where the
// format allows: for pictures that go into a file as they are stored.
#pragma once

#include <QByteArray>

// True for a BMP, JPEG, GIF, PNG or TIFF of an accepted size whose bytes hold every
// piece the format's structure announces, up to its end: a BMP its pixel bytes, a PNG
// its chunks up to IEND, a JPEG its segments and scans up to the end marker, a GIF its
// blocks up to the trailer (or up to the end of a complete image). Run-length BMPs and
// TIFFs are decoded to tell. False for anything else, such as bytes cut short.
bool pictureIsWhole(const QByteArray& bytes);
