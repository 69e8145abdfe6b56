// SPDX-License-Identifier: GPL-3.0-or-later
// Picture bytes from outside: decoding, size probing and re-encoding must fail cleanly
// on anything. Each input is decoded once, as a whole or as the band a crop asks for,
// and a whole picture of moderate size is encoded into one of the picture formats;
// everything runs on one thread.
#include "codec/gif_large_frame.h"
#include "codec/picture.h"
#include "core/picture_convert.h"

#include "fuzz_application.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

constexpr size_t kMaxInput = 1024 * 1024;
// Pictures announcing more pixels are decoded in bands only: decoding a whole one of
// up to kMaxPicturePixels, and encoding it, would cost far more than the rest.
constexpr qint64 kMaxConvertPixels = 300 * 300;
// The GIF coder reduces a picture of many colours to a palette, which costs far more
// per pixel than the other encoders: it is given smaller pictures.
constexpr qint64 kMaxGifPixels = 64 * 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    ensureFuzzApplication();
    static const bool ready = [] {
        gifcoding::setMostPartThreadsForTest(1);
        gifcoding::useOneOpenMpThread();
        // Every reader and writer once beforehand: what they set up on first use
        // stays, and would otherwise look like a leak of the input that came first.
        QImage small(3, 2, QImage::Format_ARGB32);
        small.fill(qRgba(10, 20, 30, 128));
        for (const PictureFormatEntry& entry : kPictureFormats)
            if (entry.encode)
                (void)decodePicture(entry.encode(small));
        return true;
    }();
    (void)ready;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The input's own last bytes choose the work: the size probe and a band, as a crop
    // would ask for one, or the whole picture converted into one of the five formats.
    const int a = size > 0 ? data[size - 1] : 0, b = size > 1 ? data[size - 2] : 0;
    if (a & 0x80) {
        (void)pictureSize(bytes);
        QPoint origin;
        (void)decodePictureArea(bytes, QRect(a % 64 - 8, b % 64 - 8, a + 1, b + 1), origin);
        return 0;
    }
    // A conversion decodes and encodes; the decoding done once here, the encoders are
    // those convertPictureFormat uses. Numbers no format has are turned away first.
    QByteArray out;
    if (convertPictureFormat(bytes, b % 2 ? 0 : 6, out))
        std::abort();
    const QSize announced = pictureSize(bytes);
    if (!announced.isValid() || qint64(announced.width()) * announced.height() > kMaxConvertPixels)
        return 0;
    const std::optional<QImage> image = decodePicture(bytes);
    if (!image)
        return 0;
    const PictureFormat format = PictureFormat(1 + b % 5);
    if (format == PictureFormat::gif && qint64(image->width()) * image->height() > kMaxGifPixels)
        return 0;
    (void)pictureFormatEntry(format).encode(*image);
    return 0;
}
