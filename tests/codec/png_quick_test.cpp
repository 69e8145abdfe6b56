// SPDX-License-Identifier: GPL-3.0-or-later
// The quick PNG coder: decoding its files gives exactly what decoding encodePng's gives,
// pixels and format, for every kind of picture the program hands it.
#include "codec/picture.h"
#include "codec/png_quick.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>

namespace {

QImage painted(int w, int h, QImage::Format format, const std::function<QRgb(int, int)>& colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, colour(x, y));
    return image.convertToFormat(format);
}

QImage indexedWithAlpha()
{
    QImage image(7, 5, QImage::Format_Indexed8);
    image.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 0, 0), qRgba(10, 200, 30, 128)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x + y) % 3));
    return image;
}

} // namespace

TEST(PngQuick, DecodesToWhatEncodePngsFileDecodesTo)
{
    QRandomGenerator random(5);
    const auto noise = [&random](int, int) { return QRgb(random.generate()); };
    const struct {
        const char* name;
        QImage image;
    } cases[] = {
        // A GIF frame: opaque colours and pixels no image covered (transparent black).
        {"composed GIF frame", painted(37, 23, QImage::Format_ARGB32,
                                       [](int x, int y) {
                                           return x < 5 || y > 20 ? QRgb(0)
                                                                  : qRgb((x * 40) & 255, (y * 9) & 255, (x ^ y) & 255);
                                       })},
        // Every alpha, and colour under alpha 0 kept as it is.
        {"every alpha",
         painted(256, 3, QImage::Format_ARGB32, [](int x, int y) { return qRgba(y * 100, 255 - x, x, x); })},
        {"opaque", painted(40, 31, QImage::Format_RGB32, [](int x, int y) { return qRgb(x * 6, y * 8, 77); })},
        {"one pixel", painted(1, 1, QImage::Format_ARGB32, [](int, int) { return qRgba(1, 2, 3, 4); })},
        {"one column", painted(1, 300, QImage::Format_RGB32, [](int, int y) { return qRgb(y, y / 2, 3); })},
        // Wide rows, a few a slice, the last slice short.
        {"wide rows",
         painted(30001, 41, QImage::Format_ARGB32, [](int x, int y) { return qRgba(x, x >> 8, y, (x * 3) & 255); })},
        // Nothing to deflate: the file outgrows its first guess.
        {"noise with alpha", painted(300, 200, QImage::Format_ARGB32, noise)},
        {"opaque noise", painted(301, 199, QImage::Format_RGB32, noise)},
        {"premultiplied", painted(20, 20, QImage::Format_ARGB32_Premultiplied,
                                  [](int x, int y) { return qRgba(255, x * 10, y * 10, 200); })},
        {"RGB888", painted(13, 9, QImage::Format_RGB888, [](int x, int y) { return qRgb(x * 19, y * 28, 5); })},
        {"palette with alpha", indexedWithAlpha()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray quick = encodePngQuick(c.image);
        ASSERT_TRUE(quick.startsWith("\x89PNG\r\n\x1a\n"));
        const std::optional<QImage> ours = decodePicture(quick);
        const std::optional<QImage> theirs = decodePicture(encodePng(c.image));
        ASSERT_TRUE(ours && theirs);
        EXPECT_EQ(ours->format(), theirs->format());
        EXPECT_EQ(ours->size(), c.image.size());
        EXPECT_TRUE(*ours == *theirs);
        // The same picture codes to the same bytes (frames are told apart by digests).
        EXPECT_EQ(encodePngQuick(c.image), quick);
    }
    EXPECT_TRUE(encodePngQuick(QImage()).isEmpty());
}
