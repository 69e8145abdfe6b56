// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/picture_convert.h"

#include "platform/log.h"

#include <optional>

bool convertPictureFormat(const QByteArray& input, PictureFormat format, QByteArray& output)
{
    const auto encode = pictureFormatEntry(format).encode;
    if (!encode)
        return false;
    // Decoding finishes before `output` is written, so `input` may alias it.
    const std::optional<QImage> image = decodePicture(input);
    if (!image) {
        qCWarning(lcCore) << "picture not converted to" << pictureFormatEntry(format).caption << "- its" << input.size()
                          << "bytes do not decode";
        return false;
    }
    QByteArray encoded = encode(*image);
    if (encoded.isEmpty()) {
        qCWarning(lcCore) << "picture not converted to" << pictureFormatEntry(format).caption
                          << "- the encoder failed on" << image->size();
        return false;
    }
    output = std::move(encoded);
    return true;
}

bool convertPictureFormat(const QByteArray& input, int format, QByteArray& output)
{
    const std::optional<PictureFormat> known = pictureFormatFromNumber(format);
    if (!known) {
        qCWarning(lcCore) << "picture not converted: no picture format has the number" << format;
        return false;
    }
    return convertPictureFormat(input, *known, output);
}
