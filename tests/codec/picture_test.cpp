// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/gif_reader.h"
#include "codec/picture.h"
#include "support/gif_builder.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <climits>

namespace {

quint32 u32At(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
           | quint32(uchar(b[at + 3])) << 24;
}

quint16 u16At(const QByteArray& b, int at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// A picture whose every pixel differs, so a swapped row or channel shows.
QImage distinctPixels(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(10 + 20 * x, 200 - 15 * y, (x * 7 + y * 13) % 256));
    return image;
}

// A bare BMP header announcing a picture of w×h, with no pixel data behind it.
QByteArray bmpHeaderOnly(qint32 w, qint32 h)
{
    QByteArray b = encodeBmp(QImage(1, 1, QImage::Format_RGB32));
    b.truncate(54);
    for (int i = 0; i < 4; ++i) {
        b[18 + i] = char((w >> (8 * i)) & 0xFF);
        b[22 + i] = char((h >> (8 * i)) & 0xFF);
    }
    return b;
}

// Value of a SHORT tag in the first IFD of a little-endian TIFF, -1 when absent.
int tiffShortTag(const QByteArray& b, int tag)
{
    if (b.size() < 8 || !b.startsWith(QByteArray("II*\0", 4)))
        return -1;
    const quint32 ifd = u32At(b, 4);
    if (ifd + 2 > quint32(b.size()))
        return -1;
    const int count = u16At(b, int(ifd));
    for (int i = 0; i < count; ++i) {
        const int entry = int(ifd) + 2 + 12 * i;
        if (entry + 12 > b.size())
            return -1;
        if (u16At(b, entry) == tag)
            return u16At(b, entry + 8);
    }
    return -1;
}

} // namespace

TEST(EncodeBmp, HeaderFields)
{
    const QByteArray b = encodeBmp(distinctPixels(5, 3));
    const int rowBytes = 16; // 5 × 3 = 15, padded to 16
    ASSERT_EQ(b.size(), 54 + rowBytes * 3);
    EXPECT_EQ(b.left(2), "BM");
    EXPECT_EQ(u32At(b, 2), quint32(b.size()));
    EXPECT_EQ(u32At(b, 6), 0u);
    EXPECT_EQ(u32At(b, 10), 54u);
    EXPECT_EQ(u32At(b, 14), 40u);
    EXPECT_EQ(qint32(u32At(b, 18)), 5);
    EXPECT_EQ(qint32(u32At(b, 22)), 3); // positive: bottom-up
    EXPECT_EQ(u16At(b, 26), 1);
    EXPECT_EQ(u16At(b, 28), 24);
    EXPECT_EQ(u32At(b, 30), 0u);
    EXPECT_EQ(u32At(b, 34), quint32(rowBytes * 3));
    for (int at : {38, 42, 46, 50})
        EXPECT_EQ(u32At(b, at), 0u) << "offset " << at;
}

TEST(EncodeBmp, RowsArePaddedBottomUpAndBgr)
{
    struct Case {
        int width;
        int rowBytes;
    };
    for (const Case c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}}) {
        SCOPED_TRACE(c.width);
        const int h = 3;
        const QImage image = distinctPixels(c.width, h);
        const QByteArray b = encodeBmp(image);
        ASSERT_EQ(b.size(), 54 + c.rowBytes * h);
        for (int stored = 0; stored < h; ++stored) {
            const int y = h - 1 - stored; // the first stored row is the bottom row
            const int row = 54 + stored * c.rowBytes;
            for (int x = 0; x < c.width; ++x) {
                const QRgb p = image.pixel(x, y);
                EXPECT_EQ(uchar(b[row + 3 * x]), qBlue(p));
                EXPECT_EQ(uchar(b[row + 3 * x + 1]), qGreen(p));
                EXPECT_EQ(uchar(b[row + 3 * x + 2]), qRed(p));
            }
            for (int pad = 3 * c.width; pad < c.rowBytes; ++pad)
                EXPECT_EQ(b[row + pad], '\0');
        }
    }
}

TEST(EncodeBmp, DropsAlphaWithoutCompositing)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 0));
    image.setPixel(1, 0, qRgba(200, 100, 50, 128));
    const QByteArray b = encodeBmp(image);
    ASSERT_EQ(b.size(), 54 + 8);
    EXPECT_EQ(b.mid(54, 6), QByteArray("\x1E\x14\x0A\x32\x64\xC8", 6));
}

TEST(EncodeBmp, OtherPixelFormatsGiveTheSameBytes)
{
    const QImage image = distinctPixels(3, 2);
    const QByteArray reference = encodeBmp(image);
    for (auto format : {QImage::Format_RGB888, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888})
        EXPECT_EQ(encodeBmp(image.convertToFormat(format)), reference) << format;
    EXPECT_TRUE(encodeBmp(QImage()).isEmpty());
}

TEST(DecodePicture, RefusesBadInput)
{
    const QByteArray png = encodePng(distinctPixels(4, 4));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("this is not a picture at all")},
        {"signature only", QByteArray("\x89PNG\r\n\x1A\n", 8)},
        {"truncated png", png.left(png.size() / 2)},
        {"bmp header without pixels", bmpHeaderOnly(4, 4)},
        {"portable pixmap", QByteArray("P3\n1 1\n255\n255 0 0\n")}, // readable by Qt, not one of our kinds
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodePicture(c.bytes).has_value()) << c.name;
    }
    EXPECT_FALSE(pictureSize(QByteArray("garbage")).isValid());
    EXPECT_FALSE(pictureSize(QByteArray()).isValid());
}

TEST(DecodePicture, RefusesHugeSizesBeforeDecoding)
{
    // Under ASan an attempt to allocate these would abort the test.
    for (const QSize size :
         {QSize(100000, 100000), QSize(20000, 20000), QSize(kMaxPictureSide + 1, 1), QSize(INT_MAX, INT_MAX)}) {
        const QByteArray header = bmpHeaderOnly(size.width(), size.height());
        EXPECT_FALSE(decodePicture(header).has_value()) << size.width() << "x" << size.height();
        EXPECT_FALSE(pictureSize(header).isValid()) << size.width() << "x" << size.height();
    }
}

// A GIF's logical screen costs its whole size to decode, whatever its images hold: a
// screen far larger than its images can fill is refused before it is allocated, by the
// picture decoding and by the GIF reader alike; one its images fill, or a small one, is
// decoded.
TEST(DecodePicture, GifScreenMustBeInProportionToItsImages)
{
    const std::vector<QRgb> colours = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 200, 0), qRgb(9, 9, 9)};
    const auto image = [](QRect rect) {
        GifBuilderImage out;
        out.rect = rect;
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x)
                out.indexes.push_back(quint8((x / 3 + y) % 4));
        return out;
    };
    const struct {
        const char* name;
        QSize screen;
        std::vector<GifBuilderImage> images;
        bool decoded;
    } cases[] = {
        {"a small screen around one pixel", {256, 256}, {image({0, 0, 1, 1})}, true},
        {"a huge screen around one pixel", {8000, 8000}, {image({0, 0, 1, 1})}, false},
        {"an image of under 1/64 of the screen", {800, 600}, {image({10, 10, 80, 80})}, false},
        {"images of 1/64 of the screen together", {800, 600}, {image({10, 10, 80, 80}), image({0, 0, 40, 40})}, true},
        {"an image filling a large screen", {1500, 1000}, {image({0, 0, 1500, 1000})}, true},
        {"an image off the screen fills none of it", {800, 600}, {image({800, 0, 100, 100})}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray gif = buildGif(c.screen.width(), c.screen.height(), colours, c.images);
        ASSERT_FALSE(gif.isEmpty());
        const std::optional<QImage> picture = decodePicture(gif);
        EXPECT_EQ(picture.has_value(), c.decoded);
        EXPECT_EQ(pictureSize(gif), c.decoded ? c.screen : QSize());
        QPoint origin;
        EXPECT_EQ(decodePictureArea(gif, QRect(0, 0, 4, 4), origin).has_value(), c.decoded);
        EXPECT_EQ(readGifFrames(gif, [](const QImage&, int) { return true; }).ok, c.decoded);
    }
}

// No LZW data decodes into more pixels than lzwPixelCapacity gives, even data that
// repeats one colour, the most any encoder packs into a byte.
TEST(DecodePicture, LzwCapacityHoldsWhatAnEncoderWrites)
{
    for (const QSize size : {QSize(1, 1), QSize(7, 3), QSize(64, 64), QSize(300, 200), QSize(2000, 1500)}) {
        for (const int colours : {2, 256}) {
            SCOPED_TRACE(
                QStringLiteral("%1x%2, %3 colours").arg(size.width()).arg(size.height()).arg(colours).toStdString());
            const std::vector<QRgb> table(size_t(colours), qRgb(1, 2, 3));
            GifBuilderImage plain;
            plain.rect = QRect(QPoint(0, 0), size);
            plain.indexes.assign(size_t(size.width()) * size_t(size.height()), 1);
            const QByteArray gif = buildGif(size.width(), size.height(), table, {plain});
            ASSERT_FALSE(gif.isEmpty());
            EXPECT_EQ(picturedecode::gifPixelsHeld(gif), qint64(size.width()) * size.height());
        }
    }
    EXPECT_EQ(picturedecode::lzwPixelCapacity(0, 8), 0);
    EXPECT_LT(picturedecode::lzwPixelCapacity(100, 8), 10000);
}

TEST(DecodePicture, RecognisesFormatByContentAndKeepsAlpha)
{
    const QImage opaque = distinctPixels(6, 4);
    const auto fromBmp = decodePicture(encodeBmp(opaque));
    ASSERT_TRUE(fromBmp.has_value());
    EXPECT_EQ(fromBmp->format(), QImage::Format_RGB32);
    EXPECT_EQ(*fromBmp, opaque);
    EXPECT_EQ(pictureSize(encodeBmp(opaque)), QSize(6, 4));

    QImage translucent(3, 2, QImage::Format_ARGB32);
    translucent.fill(qRgba(1, 2, 3, 255));
    translucent.setPixel(1, 1, qRgba(40, 50, 60, 77));
    const auto fromPng = decodePicture(encodePng(translucent));
    ASSERT_TRUE(fromPng.has_value());
    EXPECT_EQ(fromPng->format(), QImage::Format_ARGB32);
    EXPECT_EQ(fromPng->pixel(1, 1), qRgba(40, 50, 60, 77));
}

TEST(DecodePicture, IndexedAndGreyBmpBecomeRgb32)
{
    // 8-bit BMPs written by Qt's own writer, not the program's encoder.
    QImage grey = distinctPixels(5, 3).convertToFormat(QImage::Format_Indexed8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "bmp").write(grey));
    const auto decoded = decodePicture(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->format(), QImage::Format_RGB32);
    EXPECT_EQ(*decoded, grey.convertToFormat(QImage::Format_RGB32));
}

TEST(EncodeTiff, UsesLzw)
{
    const QByteArray tiff = encodeTiff(distinctPixels(8, 8));
    constexpr int kCompressionTag = 259, kLzw = 5;
    EXPECT_EQ(tiffShortTag(tiff, kCompressionTag), kLzw);
}

TEST(EncodeJpeg, QualityChangesSizeAndNullFails)
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, (x * y) % 256));
    EXPECT_LT(encodeJpeg(image, 10).size(), encodeJpeg(image, 95).size());
    for (auto encode : {+[](const QImage& i) { return encodeJpeg(i); }, &encodePng, &encodeTiff, &encodeGif})
        EXPECT_TRUE(encode(QImage()).isEmpty());
}
