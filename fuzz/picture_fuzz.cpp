// SPDX-License-Identifier: GPL-3.0-or-later
// Picture bytes from outside: decoding, size probing and re-encoding must
// fail cleanly on anything.
#include "core/picture_convert.h"
#include "platform/picture.h"

#include "fuzz_application.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kMaxInput = 1024 * 1024;
// Re-encoding is slow for big pictures; decoding them is still exercised.
constexpr qint64 kMaxConvertPixels = 512 * 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    ensureFuzzApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)pictureSize(bytes);
    // A band taken from the input's own last bytes, as a crop would ask for one.
    QPoint origin;
    const int a = size > 0 ? data[size - 1] : 0, b = size > 1 ? data[size - 2] : 0;
    (void)decodePictureArea(bytes, QRect(a % 64 - 8, b % 64 - 8, a + 1, b + 1), origin);
    const auto image = decodePicture(bytes);
    if (!image || qint64(image->width()) * image->height() > kMaxConvertPixels)
        return 0;
    for (int format = 1; format <= 5; ++format) {
        QByteArray out = bytes;
        convertPictureFormat(out, format, out);
    }
    return 0;
}
