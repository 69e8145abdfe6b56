// SPDX-License-Identifier: GPL-3.0-or-later
// The picture formats a frame can be stored or saved in: one table of their numbers
// (the format boxes' item index and the settings file's "录制格式" value), their
// captions (the format boxes' item texts and the settings file's "帧格式" value) and
// their encoders.
#pragma once

#include "codec/picture.h"

#include <QStringList>

#include <array>
#include <optional>

enum class PictureFormat {
    asCaptured = 0, // no conversion: frames stay as captured (BMP)
    bmp = 1,
    jpeg = 2,
    gif = 3,
    tiff = 4,
    png = 5,
};

struct PictureFormatEntry {
    PictureFormat format;
    const char* caption;
    QByteArray (*encode)(const QImage&); // null: nothing to convert to; empty result: failure
};

inline constexpr std::array<PictureFormatEntry, 6> kPictureFormats{{
    {PictureFormat::asCaptured, "无", nullptr},
    {PictureFormat::bmp, "bmp", encodeBmp},
    {PictureFormat::jpeg, "jpg", [](const QImage& image) { return encodeJpeg(image); }},
    {PictureFormat::gif, "gif", encodeGif},
    {PictureFormat::tiff, "tiff", encodeTiff},
    {PictureFormat::png, "png", encodePng},
}};

// The format with number `number`; nullopt when no format has it.
std::optional<PictureFormat> pictureFormatFromNumber(int number);
int pictureFormatNumber(PictureFormat format);
const PictureFormatEntry& pictureFormatEntry(PictureFormat format);
// The captions of the formats from asCaptured up to and including `last`, in number
// order: a format box's items, so that an item's index is its format's number.
QStringList pictureFormatCaptions(PictureFormat last = PictureFormat::png);
