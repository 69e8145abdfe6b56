// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/picture_format.h"

// Each entry sits at its own number, so a number indexes the table.
static_assert([] {
    for (size_t i = 0; i < kPictureFormats.size(); ++i)
        if (size_t(kPictureFormats[i].format) != i)
            return false;
    return true;
}());

std::optional<PictureFormat> pictureFormatFromNumber(int number)
{
    if (number < 0 || size_t(number) >= kPictureFormats.size())
        return std::nullopt;
    return kPictureFormats[size_t(number)].format;
}

int pictureFormatNumber(PictureFormat format)
{
    return int(format);
}

const PictureFormatEntry& pictureFormatEntry(PictureFormat format)
{
    return kPictureFormats[size_t(format)];
}

QStringList pictureFormatCaptions(PictureFormat last)
{
    QStringList captions;
    for (const PictureFormatEntry& entry : kPictureFormats) {
        captions << QString::fromUtf8(entry.caption);
        if (entry.format == last)
            break;
    }
    return captions;
}
