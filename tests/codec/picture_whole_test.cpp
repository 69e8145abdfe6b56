// SPDX-License-Identifier: GPL-3.0-or-later
// Telling a whole picture from one cut short, or from bytes that are none, without
// decoding: every kind whole, then cut at points through its structure.
#include "codec/picture.h"
#include "codec/picture_whole.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage noisy(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y) & 255, (x ^ y) * 5 & 255));
    return image;
}

TEST(PictureIsWhole, EveryKindWholeAndCutShort)
{
    const QImage image = noisy(61, 47);
    const struct {
        const char* name;
        QByteArray bytes;
        bool lastByteNeeded; // a GIF's trailer is not (see below)
    } kinds[] = {
        {"bmp", encodeBmp(image), true},  {"jpeg", encodeJpeg(image), true}, {"png", encodePng(image), true},
        {"gif", encodeGif(image), false}, {"tiff", encodeTiff(image), true},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(decodePicture(k.bytes).has_value());
        EXPECT_TRUE(pictureIsWhole(k.bytes));
        // Cut anywhere from the header to the last byte.
        for (const qsizetype keep : {qsizetype(10), k.bytes.size() / 3, k.bytes.size() / 2, k.bytes.size() - 2,
                                     k.bytes.size() - (k.lastByteNeeded ? 1 : 2)})
            EXPECT_FALSE(pictureIsWhole(k.bytes.left(keep))) << "cut to " << keep << " of " << k.bytes.size();
    }
}

TEST(PictureIsWhole, WhatViewersTakeIsTakenAndWhatIsNoPictureIsNot)
{
    const QImage image = noisy(20, 10);
    const QByteArray jpeg = encodeJpeg(image), png = encodePng(image), gif = encodeGif(image);
    ASSERT_TRUE(gif.endsWith(';'));
    const struct {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"jpeg with bytes after its end", jpeg + QByteArray(100, '\x55'), true},
        {"png with bytes after its end", png + QByteArray("trailing"), true},
        {"gif without its trailer", gif.chopped(1), true},
        {"jpeg without its end marker", jpeg.chopped(2), false},
        {"gif image cut in its data", gif.left(gif.size() - 3), false},
        {"empty", QByteArray(), false},
        {"garbage", QByteArray("this is not a picture at all"), false},
        {"png signature only", QByteArray("\x89PNG\r\n\x1A\n", 8), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureIsWhole(c.bytes), c.whole) << c.name;
}

} // namespace
