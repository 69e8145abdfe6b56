// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gif_writer.h"

#include "platform/picture.h"

#include <QBuffer>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A GIF read back with giflib; null when giflib refuses it.
struct Slurped {
    struct Close {
        void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
    };
    std::unique_ptr<GifFileType, Close> gif;
    QByteArray bytes;
    qsizetype position = 0;
};

std::unique_ptr<Slurped> slurp(const QByteArray& bytes)
{
    auto s = std::make_unique<Slurped>();
    s->bytes = bytes;
    const InputFunc read = [](GifFileType* gif, GifByteType* out, int length) {
        auto* self = static_cast<Slurped*>(gif->UserData);
        const int n = int(std::min<qsizetype>(length, self->bytes.size() - self->position));
        memcpy(out, self->bytes.constData() + self->position, size_t(n));
        self->position += n;
        return n;
    };
    int error = 0;
    s->gif.reset(DGifOpen(s.get(), read, &error));
    if (!s->gif || DGifSlurp(s->gif.get()) != GIF_OK)
        return nullptr;
    return s;
}

QByteArray writeGif(QSize screen, GifOptions options, const std::function<void(GifWriter&)>& frames)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    GifWriter writer(&buffer, screen, options);
    frames(writer);
    EXPECT_TRUE(writer.finish()) << writer.errorText().toStdString();
    EXPECT_TRUE(writer.errorText().isEmpty());
    return out;
}

// Fewer than 256 colours, every row different, 19 rows so all four passes have rows.
QImage stripes(int w = 7, int h = 19)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(12 * y, 30 * x, (y * 40 + x * 9) % 256));
    return image;
}

// More colours than a palette holds.
QImage gradient(int w = 64, int h = 48)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    return image;
}

// Accepts only the first `limit` bytes.
class ShortDevice : public QIODevice {
public:
    explicit ShortDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        if (written_ + length > limit_)
            return -1;
        written_ += length;
        return length;
    }

private:
    qint64 limit_;
    qint64 written_ = 0;
};

}  // namespace

TEST(GifWriter, InterlacedDecodesLikeSequential)
{
    const QImage image = stripes();
    QByteArray plain, interlaced;
    for (bool interlace : {false, true}) {
        GifOptions options;
        options.interlace = interlace;
        (interlace ? interlaced : plain) =
            writeGif(image.size(), options, [&](GifWriter& w) { EXPECT_TRUE(w.addFrame(image, 10)); });
    }
    EXPECT_NE(plain, interlaced);
    const auto a = decodePicture(plain), b = decodePicture(interlaced);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, image);
    EXPECT_EQ(*b, image);

    const auto s = slurp(interlaced);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->gif->SavedImages[0].ImageDesc.Interlace);
}

TEST(GifWriter, DelaysAreClamped)
{
    const struct { int given; int stored; } cases[] = {{-5, 0}, {0, 0}, {123, 123}, {65535, 65535}, {70000, 65535}};
    const QImage image = stripes(3, 3);
    const QByteArray gif = writeGif(image.size(), {}, [&](GifWriter& w) {
        for (const auto& c : cases)
            EXPECT_TRUE(w.addFrame(image, c.given));
    });
    const auto s = slurp(gif);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->gif->ImageCount, int(std::size(cases)));
    for (int i = 0; i < s->gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(s->gif.get(), i, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, cases[i].stored) << "given " << cases[i].given;
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
}

TEST(GifWriter, LoopBlock)
{
    const struct { int loopCount; QByteArray block; } cases[] = {
        {-1, {}},
        {0, QByteArray("NETSCAPE2.0\x03\x01\x00\x00\x00", 16)},
        {5, QByteArray("NETSCAPE2.0\x03\x01\x05\x00\x00", 16)},
        {300, QByteArray("NETSCAPE2.0\x03\x01\x2C\x01\x00", 16)},
        {100000, QByteArray("NETSCAPE2.0\x03\x01\xFF\xFF\x00", 16)},
    };
    const QImage image = stripes(2, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loopCount);
        GifOptions options;
        options.loopCount = c.loopCount;
        const QByteArray gif = writeGif(image.size(), options, [&](GifWriter& w) { w.addFrame(image, 1); });
        EXPECT_TRUE(gif.startsWith("GIF89a"));
        if (c.block.isEmpty()) {
            EXPECT_FALSE(gif.contains("NETSCAPE"));
        } else {
            // Right after the 13-byte header and screen descriptor, as an application extension.
            EXPECT_EQ(gif.mid(13, 3), QByteArray("\x21\xFF\x0B", 3));
            EXPECT_EQ(gif.mid(16, c.block.size()), c.block);
        }
        EXPECT_TRUE(slurp(gif));
    }
}

TEST(GifWriter, FrameLargerThanScreenIsCropped)
{
    const QImage big = stripes(9, 12);
    const QByteArray gif = writeGif(QSize(4, 5), {}, [&](GifWriter& w) { EXPECT_TRUE(w.addFrame(big, 0)); });
    const auto s = slurp(gif);
    ASSERT_TRUE(s);
    const GifImageDesc& desc = s->gif->SavedImages[0].ImageDesc;
    EXPECT_EQ(QRect(desc.Left, desc.Top, desc.Width, desc.Height), QRect(0, 0, 4, 5));
    const auto decoded = decodePicture(gif);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, big.copy(0, 0, 4, 5));
}

TEST(GifWriter, TransparentPixelsRoundTrip)
{
    // Opaque colours beyond a palette's reach, dithered, so the transparent slot is contested.
    for (bool dither : {true, false}) {
        SCOPED_TRACE(dither);
        QImage image = gradient();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if ((x + y) % 5 == 0)
                    image.setPixel(x, y, qRgba(x, y, 7, 0));
                else if ((x * y) % 7 == 0)
                    image.setPixel(x, y, qRgba(0, 0, 0, 90));  // half transparent: treated as opaque black
            }
        GifOptions options;
        options.dither = dither;
        const QByteArray gif = writeGif(image.size(), options, [&](GifWriter& w) { EXPECT_TRUE(w.addFrame(image, 0)); });
        const auto s = slurp(gif);
        ASSERT_TRUE(s);
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(s->gif.get(), 0, &control), GIF_OK);
        ASSERT_NE(control.TransparentColor, NO_TRANSPARENT_COLOR);
        const SavedImage& frame = s->gif->SavedImages[0];
        ASSERT_LE(frame.ImageDesc.ColorMap->ColorCount, 256);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool transparent = qAlpha(image.pixel(x, y)) == 0;
                const int index = frame.RasterBits[y * image.width() + x];
                ASSERT_EQ(index == control.TransparentColor, transparent) << x << "," << y;
            }
    }

    // With few colours the opaque ones come back exactly.
    QImage small = stripes(5, 4).convertToFormat(QImage::Format_ARGB32);
    small.setPixel(2, 1, qRgba(0, 0, 0, 0));
    const QByteArray gif = writeGif(small.size(), {}, [&](GifWriter& w) { EXPECT_TRUE(w.addFrame(small, 0)); });
    const auto decoded = decodePicture(gif);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(qAlpha(decoded->pixel(2, 1)), 0);
    small.setPixel(2, 1, decoded->pixel(2, 1));
    EXPECT_EQ(decoded->convertToFormat(QImage::Format_ARGB32), small);
}

TEST(GifWriter, ManyColoursAreQuantized)
{
    const QImage image = gradient();
    QByteArray dithered, flat;
    for (bool dither : {true, false}) {
        GifOptions options;
        options.dither = dither;
        (dither ? dithered : flat) =
            writeGif(image.size(), options, [&](GifWriter& w) { EXPECT_TRUE(w.addFrame(image, 0)); });
    }
    EXPECT_NE(dithered, flat);
    for (const QByteArray& gif : {dithered, flat}) {
        const auto decoded = decodePicture(gif);
        ASSERT_TRUE(decoded);
        int worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = image.pixel(x, y), b = decoded->pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 40);
    }
}

TEST(GifWriter, SingleColourStillHasTwoEntryMap)
{
    for (const QRgb colour : {qRgb(9, 8, 7), qRgba(0, 0, 0, 0)}) {
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(colour);
        const QByteArray gif = writeGif(image.size(), {}, [&](GifWriter& w) { EXPECT_TRUE(w.addFrame(image, 0)); });
        const auto s = slurp(gif);
        ASSERT_TRUE(s);
        const ColorMapObject* map = s->gif->SavedImages[0].ImageDesc.ColorMap;
        ASSERT_TRUE(map);
        EXPECT_EQ(map->ColorCount, 2);
        const auto decoded = decodePicture(gif);
        ASSERT_TRUE(decoded);
        if (qAlpha(colour) == 0) {
            EXPECT_EQ(qAlpha(decoded->pixel(2, 1)), 0);
        } else {
            EXPECT_EQ(decoded->pixel(2, 1), colour);
        }
    }
}

TEST(GifWriter, Failures)
{
    const QImage image = stripes(4, 4);
    {
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        GifWriter w(&readOnly, QSize(4, 4), {});
        EXPECT_FALSE(w.errorText().isEmpty());
        EXPECT_FALSE(w.addFrame(image, 0));
    }
    for (const QSize screen : {QSize(0, 4), QSize(4, -1), QSize(65536, 1)}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        GifWriter w(&buffer, screen, {});
        EXPECT_FALSE(w.errorText().isEmpty()) << screen.width() << "x" << screen.height();
        EXPECT_FALSE(w.addFrame(image, 0));
        EXPECT_TRUE(buffer.data().isEmpty());
    }
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        GifWriter w(&buffer, QSize(4, 4), {});
        EXPECT_FALSE(w.addFrame(QImage(), 0));
        EXPECT_FALSE(w.finish());
    }
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        GifWriter w(&buffer, QSize(4, 4), {});
        EXPECT_TRUE(w.finish());
        EXPECT_FALSE(w.finish());
        EXPECT_FALSE(w.addFrame(image, 0));
    }
    // The device refuses bytes somewhere in the header, the frame or the trailer.
    QByteArray full;
    {
        QBuffer buffer(&full);
        buffer.open(QIODevice::WriteOnly);
        GifWriter w(&buffer, QSize(4, 4), {});
        ASSERT_TRUE(w.addFrame(image, 0) && w.finish());
    }
    for (qint64 limit : {qint64(3), qint64(20), full.size() - 1}) {
        SCOPED_TRACE(limit);
        ShortDevice device(limit);
        GifWriter w(&device, QSize(4, 4), {});
        const bool ok = w.addFrame(image, 0) && w.finish();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(w.errorText().isEmpty());
    }
}
