// SPDX-License-Identifier: GPL-3.0-or-later
// Picture bytes: decoding a complete image file held in memory and encoding a
// QImage into one of the program's five picture formats.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "codec/picture_decode.h"

#include <optional>

// Decodes BMP, JPEG, GIF (first frame), PNG or TIFF bytes, recognised by their
// content, as decodePictureChecked does, logging why it refuses. The result is
// Format_ARGB32 when the picture has an alpha channel, Format_RGB32 otherwise. Empty,
// unknown, corrupt or oversized input: nullopt.
std::optional<QImage> decodePicture(const QByteArray& bytes);

// The part of the picture that lies in `area` (picture pixels), decoded without the rest
// where the format's reader can, as decodePicture would give it; `origin` receives where
// that part starts in the picture. nullopt as for decodePicture, and when `area` misses it.
std::optional<QImage> decodePictureArea(const QByteArray& bytes, const QRect& area, QPoint& origin);

// Width and height of the picture, read from its header where the format
// allows. Invalid QSize for bytes that decodePicture would refuse by kind or size.
QSize pictureSize(const QByteArray& bytes);

// Width and height as the picture's header announces them, whatever the limits;
// invalid for bytes of no accepted kind and where the header does not say.
QSize announcedPictureSize(const QByteArray& bytes);

// The program's fixed BMP layout: 14-byte file header, 40-byte info header,
// 24 bits per pixel, bottom-up rows padded to 4 bytes, B,G,R order, no
// resolution, no palette. Alpha is dropped (the pixel's RGB is kept as it is).
// Null image: empty result.
QByteArray encodeBmp(const QImage& image);

// Encoders for the other formats; an empty result means failure.
QByteArray encodeJpeg(const QImage& image, int quality = 75); // alpha dropped like encodeBmp
QByteArray encodePng(const QImage& image);
QByteArray encodeTiff(const QImage& image); // LZW compressed
QByteArray encodeGif(const QImage& image);  // one frame, no loop block, dithered
