// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/picture_convert.h"

#include "platform/picture.h"

#include <optional>

bool convertPictureFormat(const QByteArray& input, int format, QByteArray& output)
{
    using Encoder = QByteArray (*)(const QImage&);
    Encoder encode = nullptr;
    switch (format) {
    case 1: encode = encodeBmp; break;
    case 2: encode = [](const QImage& image) { return encodeJpeg(image); }; break;
    case 3: encode = encodeGif; break;
    case 4: encode = encodeTiff; break;
    case 5: encode = encodePng; break;
    default: return false;
    }
    // Decoding finishes before `output` is written, so `input` may alias it.
    const std::optional<QImage> image = decodePicture(input);
    if (!image)
        return false;
    QByteArray encoded = encode(*image);
    if (encoded.isEmpty())
        return false;
    output = std::move(encoded);
    return true;
}
