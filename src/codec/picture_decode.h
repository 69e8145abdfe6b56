// SPDX-License-Identifier: GPL-3.0-or-later
// The checked decoding of picture bytes, on Qt's image readers alone: what every picture
// from outside goes through, in the program (codec/picture.h) and in the player of
// self-playing files, which links nothing but Qt and zlib.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "platform/picture_limits.h"

#include <optional>

class QBuffer;
class QImageReader;

// Decodes BMP, JPEG, GIF (first frame), PNG or TIFF bytes, recognised by their
// content. The result is Format_ARGB32 when the picture has an alpha channel,
// Format_RGB32 otherwise. Empty, unknown, corrupt or oversized input: nullopt, and
// why in `refusal`.
std::optional<QImage> decodePictureChecked(const QByteArray& bytes, QString* refusal);

// The pieces decodePictureChecked is made of, for reading parts and sizes.
namespace picturedecode {

// A reader bound to `buffer`, its handler chosen by the bytes' signature only; false
// when they are none of the accepted kinds.
bool openReader(const QByteArray& bytes, QBuffer& buffer, QImageReader& reader);
// Within kMaxPictureSide and kMaxPicturePixels, and not empty.
bool sizeAcceptable(QSize size);
// Why a picture of the reader's kind and announced `size` is refused before any pixel
// memory is allocated; empty when it may be decoded. An uncompressed BMP must hold the
// pixel bytes its header announces (the reader would give back a partly blank picture);
// a GIF's screen may be larger than what its images can fill only up to a point, so
// that decoding costs what the file's image data holds, not what its header announces.
QString refusalBeforeDecoding(const QByteArray& bytes, const QByteArray& format, QSize size);

// Pixels a GIF's images can fill on its screen: each image's rectangle on the screen,
// but no more than its LZW data can hold. 0 for bytes that are no GIF.
qint64 gifPixelsHeld(const QByteArray& bytes);
// The most pixels LZW data of `bytes` bytes can decode into, at code size `codeSize`.
qint64 lzwPixelCapacity(qint64 bytes, int codeSize);
// True when a GIF screen of `screenPixels` is in proportion to the `held` pixels its
// images fill: up to 256 × 256 always, beyond that up to 64 times what they fill.
bool gifScreenInProportion(qint64 screenPixels, qint64 held);

} // namespace picturedecode
