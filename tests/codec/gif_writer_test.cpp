// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/gif_writer.h"

#include "codec/gif_frame_coding.h"
#include "codec/gif_large_frame.h"
#include "codec/gif_lzw.h"
#include "codec/gif_shown_pixels.h"
#include "codec/picture.h"
#include "platform/executor.h"
#include "support/gif_viewed.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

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

// Every frame of a GIF as a viewer shows it: each image drawn over the screen
// left by the ones before, transparent pixels keeping what was there.
std::vector<QImage> composedFrames(const QByteArray& bytes)
{
    std::vector<QImage> out;
    const auto s = slurp(bytes);
    if (!s)
        return out;
    QImage screen(s->gif->SWidth, s->gif->SHeight, QImage::Format_ARGB32);
    screen.fill(Qt::transparent);
    for (int i = 0; i < s->gif->ImageCount; ++i) {
        const SavedImage& image = s->gif->SavedImages[i];
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(s->gif.get(), i, &control);
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : s->gif->SColorMap;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor)
                    continue;
                const GifColorType c = map->Colors[index];
                screen.setPixel(d.Left + x, d.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        out.push_back(screen);
    }
    return out;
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

} // namespace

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
    const struct {
        int given;
        int stored;
    } cases[] = {{-5, 0}, {0, 0}, {123, 123}, {65535, 65535}, {70000, 65535}};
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
    }
}

TEST(GifWriter, LoopBlock)
{
    const struct {
        int loopCount;
        QByteArray block;
    } cases[] = {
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
            // Right after the header, the screen descriptor and its colour table, as an
            // application extension.
            const quint8 packed = quint8(gif.at(10));
            const int at = 13 + ((packed & 0x80) ? 3 * (2 << (packed & 7)) : 0);
            EXPECT_EQ(gif.mid(at, 3), QByteArray("\x21\xFF\x0B", 3));
            EXPECT_EQ(gif.mid(at + 3, c.block.size()), c.block);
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
                    image.setPixel(x, y, qRgba(0, 0, 0, 90)); // half transparent: treated as opaque black
            }
        GifOptions options;
        options.dither = dither;
        const QByteArray gif =
            writeGif(image.size(), options, [&](GifWriter& w) { EXPECT_TRUE(w.addFrame(image, 0)); });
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
        // The frame's own table, or the screen's when the frame uses that.
        const ColorMapObject* map = s->gif->SavedImages[0].ImageDesc.ColorMap;
        if (!map)
            map = s->gif->SColorMap;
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

// A scene of few colours in which a square moves, one frame repeats, one changes
// every pixel and one changes a single pixel.
std::vector<QImage> movingScene()
{
    std::vector<QImage> frames;
    QImage base(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            base.setPixel(x, y, qRgb(20 * (x % 12), 50 * (y % 5), 90 * ((x + y) % 3))); // 180 colours
    for (int step = 0; step < 4; ++step) {
        QImage f = base;
        for (int y = 5; y < 12; ++y)
            for (int x = 3 + 6 * step; x < 10 + 6 * step; ++x)
                f.setPixel(x, y, qRgb(250, 250, 0));
        frames.push_back(f);
    }
    frames.push_back(frames.back());
    QImage other(40, 30, QImage::Format_RGB32);
    other.fill(qRgb(1, 2, 3));
    frames.push_back(other);
    QImage dot = other;
    dot.setPixel(39, 29, qRgb(200, 0, 0));
    frames.push_back(dot);
    return frames;
}

TEST(GifWriter, ChangedPartsDecodeLikeFullFrames)
{
    const std::vector<QImage> frames = movingScene();
    QByteArray delta, full;
    for (bool deltaFrames : {true, false}) {
        for (bool interlace : {false, true}) {
            SCOPED_TRACE(testing::Message() << "delta " << deltaFrames << " interlace " << interlace);
            GifOptions options;
            options.deltaFrames = deltaFrames;
            options.interlace = interlace;
            const QByteArray gif = writeGif(QSize(40, 30), options, [&](GifWriter& w) {
                for (const QImage& f : frames)
                    EXPECT_TRUE(w.addFrame(f, 7));
            });
            const std::vector<QImage> shown = composedFrames(gif);
            ASSERT_EQ(shown.size(), frames.size());
            for (size_t i = 0; i < frames.size(); ++i)
                EXPECT_EQ(shown[i], frames[i].convertToFormat(QImage::Format_ARGB32)) << "frame " << i;
            if (!interlace)
                (deltaFrames ? delta : full) = gif;
        }
    }
    EXPECT_LT(delta.size(), full.size());

    // Only the changed rectangle is stored: the square's old and new place, the single pixel.
    const auto s = slurp(delta);
    ASSERT_TRUE(s);
    const auto rectOf = [&](int i) {
        const GifImageDesc& d = s->gif->SavedImages[i].ImageDesc;
        return QRect(d.Left, d.Top, d.Width, d.Height);
    };
    EXPECT_EQ(rectOf(0), QRect(0, 0, 40, 30));
    EXPECT_EQ(rectOf(1), QRect(3, 5, 13, 7));
    EXPECT_EQ(rectOf(4).size(), QSize(1, 1)); // the repeated frame draws one transparent pixel
    EXPECT_EQ(rectOf(5), QRect(0, 0, 40, 30));
    EXPECT_EQ(rectOf(6), QRect(39, 29, 1, 1));
}

// Scattered changes among kept pixels, where the coder may store a kept pixel as
// transparent or as the colour the screen shows: every frame must still decode
// to its source.
TEST(GifWriter, ScatteredChangesDecodeExactly)
{
    std::mt19937 random(5);
    const QRgb colours[] = {qRgb(10, 20, 30), qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(240, 240, 240)};
    std::vector<QImage> frames;
    QImage frame(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, colours[random() % 4]);
    for (int i = 0; i < 8; ++i) {
        frames.push_back(frame);
        for (int n = 0; n < 150; ++n)
            frame.setPixel(int(random() % 64), int(random() % 48), colours[random() % 4]);
    }
    for (bool interlace : {false, true}) {
        SCOPED_TRACE(interlace ? "interlaced" : "sequential");
        GifOptions options;
        options.interlace = interlace;
        const std::vector<QImage> shown = composedFrames(writeGif(frame.size(), options, [&](GifWriter& w) {
            for (const QImage& f : frames)
                EXPECT_TRUE(w.addFrame(f, 10));
        }));
        ASSERT_EQ(shown.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(shown[i], frames[i].convertToFormat(QImage::Format_ARGB32)) << "frame " << i;
    }
}

TEST(GifWriter, WorkersWriteTheSameBytesAsOneThread)
{
    // Small frames, and frames large enough that their rows are compared with the
    // screen on every core: the left part of those drifts by a level, which the
    // screen keeps, and a square moves.
    const auto large = [](int i) {
        QImage f(640, 240, QImage::Format_RGB32);
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) {
                const int shift = x < 300 ? i % 2 : 0;
                f.setPixel(x, y, qRgb((x / 2 + shift) % 256, y % 256, (x + y) / 3 % 256));
            }
        return f;
    };
    for (const QSize size : {QSize(64, 48), QSize(640, 240)}) {
        SCOPED_TRACE(size.width());
        std::vector<QImage> frames;
        for (int i = 0; i < 9; ++i) {
            QImage f = size.width() == 64 ? gradient(64, 48) : large(i);
            const QPoint square = size.width() == 64 ? QPoint(5 * i, i) : QPoint(400 + 5 * i, 20 + i);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    f.setPixel(square.x() + x, square.y() + y, qRgb(255 - 20 * i, 9 * i, 128));
            frames.push_back(f);
        }
        QByteArray serial, parallel;
        for (int threads : {1, 4}) {
            GifOptions options;
            options.threads = threads;
            (threads == 1 ? serial : parallel) = writeGif(size, options, [&](GifWriter& w) {
                for (size_t i = 0; i < frames.size(); ++i)
                    EXPECT_TRUE(w.addFrame(frames[i], int(i), i % 2 == 0));
                EXPECT_LE(w.framesWritten(), 9);
            });
        }
        EXPECT_EQ(serial, parallel);
        EXPECT_EQ(composedFrames(parallel).size(), frames.size());
    }
}

TEST(GifWriter, UnchangedFrameKeepsTheScreen)
{
    const QImage image = stripes(6, 5);
    const QByteArray gif = writeGif(QSize(6, 5), {}, [&](GifWriter& w) {
        EXPECT_TRUE(w.addUnchangedFrame(3)); // nothing shown yet: a transparent pixel
        EXPECT_TRUE(w.addFrame(image, 4));
        EXPECT_TRUE(w.addUnchangedFrame(70000));
    });
    const std::vector<QImage> shown = composedFrames(gif);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], image.convertToFormat(QImage::Format_ARGB32));
    const auto s = slurp(gif);
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(s->gif.get(), 2, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 65535);
}

// Largest difference of any channel between two pictures of the same size.
int worstChannelError(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

TEST(GifWriter, ManyColourFramesStayCloseToTheirSource)
{
    // More colours than a palette holds: a slowly brightening gradient (every pixel
    // changes a little), then a colour the first palette lacks, then a small move.
    std::vector<QImage> frames;
    for (int step = 0; step < 4; ++step) {
        QImage f = gradient(64, 48);
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) {
                const QRgb c = f.pixel(x, y);
                f.setPixel(x, y, qRgb(std::min(255, qRed(c) + step), qGreen(c), qBlue(c)));
            }
        frames.push_back(f);
    }
    QImage green = frames.back();
    for (int y = 20; y < 26; ++y)
        for (int x = 30; x < 36; ++x)
            green.setPixel(x, y, qRgb(0, 255, 0));
    frames.push_back(green);
    QImage moved = green;
    moved.setPixel(1, 1, qRgb(0, 255, 0));
    frames.push_back(moved);

    QByteArray delta, full;
    for (bool deltaFrames : {true, false}) {
        SCOPED_TRACE(deltaFrames);
        GifOptions options;
        options.deltaFrames = deltaFrames;
        options.dither = false;
        const QByteArray gif = writeGif(QSize(64, 48), options, [&](GifWriter& w) {
            for (const QImage& f : frames)
                EXPECT_TRUE(w.addFrame(f, 5));
        });
        const std::vector<QImage> shown = composedFrames(gif);
        ASSERT_EQ(shown.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_LE(worstChannelError(shown[i], frames[i]), 30) << "frame " << i;
        // The new colour is drawn as it is, not as the nearest colour of the first palette.
        EXPECT_EQ(shown[4].pixel(32, 22), qRgb(0, 255, 0));
        EXPECT_EQ(shown[5].pixel(1, 1), qRgb(0, 255, 0));
        (deltaFrames ? delta : full) = gif;
    }
    EXPECT_LT(delta.size(), full.size());
}

TEST(GifWriter, ExactlyTwoHundredFiftySixColoursStayExact)
{
    QImage image(16, 16, QImage::Format_RGB32);
    for (int i = 0; i < 256; ++i)
        image.setPixel(i % 16, i / 16, qRgb(i, 255 - i, (i * 7) % 256));
    QImage next = image;
    next.setPixel(0, 0, image.pixel(1, 0));
    const QByteArray gif = writeGif(image.size(), {}, [&](GifWriter& w) {
        EXPECT_TRUE(w.addFrame(image, 1));
        EXPECT_TRUE(w.addFrame(next, 1));
    });
    const std::vector<QImage> shown = composedFrames(gif);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], image.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(shown[1], next.convertToFormat(QImage::Format_ARGB32));
}

namespace {

// At most 72 colours, none repeating along a row or a column within 6 pixels.
QImage checks(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(40 * (x % 6), 60 * (y % 4), 100 * ((x + y) % 3)));
    return image;
}

QImage filled(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// `frame` as the board shows it on a screen of `screen`: over `background`,
// padded with it and cropped.
QImage overBackground(const QImage& frame, QSize screen, QRgb background)
{
    QImage out = filled(screen, background).convertToFormat(QImage::Format_RGB32);
    const QImage source = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < std::min(screen.height(), source.height()); ++y)
        for (int x = 0; x < std::min(screen.width(), source.width()); ++x) {
            const QRgb s = source.pixel(x, y);
            const int a = qAlpha(s);
            const auto mix = [a](int c, int b) { return (c * a + b * (255 - a) + 127) / 255; };
            out.setPixel(x, y,
                         qRgb(mix(qRed(s), qRed(background)), mix(qGreen(s), qGreen(background)),
                              mix(qBlue(s), qBlue(background))));
        }
    return out;
}

} // namespace

// With a background, each frame shows as the board shows it: nothing of an earlier
// frame shows around a smaller one or through transparent pixels. Few colours, so
// every frame comes back exactly.
TEST(GifWriter, FramesShowOverTheBackground)
{
    const QSize screen(24, 16);
    const QRgb background = qRgb(10, 200, 90);
    QImage holes = checks(24, 16).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const QRgb c = holes.pixel(x, y);
            if ((x + y) % 3 == 0)
                holes.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), 0));
            else if (x < 6)
                holes.setPixel(x, y, qRgba(250, 20, 20, 60 * (y % 4) + 10)); // partly transparent red
        }
    const std::vector<QImage> frames = {
        checks(24, 16),                                  // fills the screen
        filled(QSize(9, 5), qRgb(0, 0, 255)),            // smaller: the rest is background
        checks(31, 21),                                  // larger: cropped
        filled(QSize(24, 3), qRgb(255, 255, 0)),         // as wide, fewer rows
        holes,                                           // transparent and partly transparent pixels
        filled(QSize(5, 20), qRgba(255, 255, 255, 128)), // half over the background, taller than the screen
    };
    for (bool deltaFrames : {true, false}) {
        for (int threads : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "delta " << deltaFrames << " threads " << threads);
            GifOptions options;
            options.background = background;
            options.deltaFrames = deltaFrames;
            options.threads = threads;
            const QByteArray gif = writeGif(screen, options, [&](GifWriter& w) {
                for (const QImage& f : frames)
                    EXPECT_TRUE(w.addFrame(f, 5));
            });
            const std::vector<QImage> shown = gifFramesAsViewed(gif);
            ASSERT_EQ(shown.size(), frames.size());
            for (size_t i = 0; i < frames.size(); ++i)
                EXPECT_EQ(shown[i], overBackground(frames[i], screen, background)) << "frame " << i;
        }
    }
}

// Full-size opaque frames are written as without a background, byte for byte, and
// Qt's reader shows them as their source (within the palette's reach).
TEST(GifWriter, BackgroundLeavesFullOpaqueFramesAlone)
{
    std::vector<QImage> frames = movingScene();
    for (int i = 0; i < 3; ++i) {
        QImage f = gradient(40, 30);
        f.setPixel(i, i, qRgb(0, 255, 0));
        frames.push_back(f);
    }
    QByteArray plain, withBackground;
    for (bool background : {false, true}) {
        GifOptions options;
        options.dither = false;
        if (background)
            options.background = qRgb(255, 0, 255);
        (background ? withBackground : plain) = writeGif(QSize(40, 30), options, [&](GifWriter& w) {
            for (const QImage& f : frames)
                EXPECT_TRUE(w.addFrame(f, 3));
        });
    }
    EXPECT_EQ(withBackground, plain);
    const std::vector<QImage> shown = gifFramesAsViewed(withBackground);
    ASSERT_EQ(shown.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i < movingScene().size())
            EXPECT_EQ(shown[i], frames[i]) << "frame " << i;
        else
            EXPECT_LE(worstChannelError(shown[i], frames[i]), 30) << "frame " << i;
    }
}

// Nothing shown yet: an unchanged frame shows the background, as the board does.
TEST(GifWriter, UnchangedFirstFrameShowsTheBackground)
{
    GifOptions options;
    options.background = qRgb(40, 50, 60);
    const QImage image = filled(QSize(6, 5), qRgb(200, 0, 0));
    const QByteArray gif = writeGif(QSize(6, 5), options, [&](GifWriter& w) {
        EXPECT_TRUE(w.addUnchangedFrame(3));
        EXPECT_TRUE(w.addFrame(image, 4));
        EXPECT_TRUE(w.addUnchangedFrame(5));
    });
    const std::vector<QImage> shown = gifFramesAsViewed(gif);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], filled(QSize(6, 5), qRgb(40, 50, 60)).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(shown[2], image.convertToFormat(QImage::Format_RGB32));
}

namespace {

// PSNR of a shown frame against its source over the three colour channels.
double psnr(const QImage& shown, const QImage& source)
{
    double squared = 0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = shown.pixel(x, y), q = source.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squared += double(d) * d;
        }
    const double mse = squared / (3.0 * source.width() * source.height());
    return mse == 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A smooth two-dimensional gradient of far more than 256 colours whose colours
// slide slowly: each frame moves every pixel by a level or two.
QImage driftingGradient(int step)
{
    QImage image(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 2 + step) % 256, (y * 3 + step / 2) % 256, (x + y + 3 * step / 4) % 256));
    return image;
}

} // namespace

TEST(GifWriter, DriftingColoursDoNotPileUpError)
{
    // Pixels the screen keeps from an earlier frame, and an earlier frame's palette
    // reused, must not let the error grow as the colours drift away from them.
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither);
        std::vector<QImage> frames;
        for (int step = 0; step < 30; ++step)
            frames.push_back(driftingGradient(step));
        GifOptions options;
        options.dither = dither;
        const QByteArray gif = writeGif(frames.front().size(), options, [&](GifWriter& w) {
            for (const QImage& f : frames)
                EXPECT_TRUE(w.addFrame(f, 10));
        });
        const std::vector<QImage> shown = composedFrames(gif);
        ASSERT_EQ(shown.size(), frames.size());
        const double first = psnr(shown.front(), frames.front());
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_GE(psnr(shown[i], frames[i]), first - 3.0) << "frame " << i << ", first frame " << first << " dB";
    }
}

TEST(GifWriter, FewColoursBeyondThePaletteStayNearlyExact)
{
    // A desktop: white and black, 32 colours of icons and buttons, and a title bar's
    // gradient of 300 shades a level apart, one pixel each. A palette can hold all
    // but a few shades exactly and show those by a neighbour; with and without
    // dithering, as the first frame and as a changed part of a later one.
    QImage image(160, 128, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 64; y < 128; ++y)
        for (int x = 0; x < 160; ++x) {
            const int i = x / 20 + 8 * ((y - 64) / 16);
            image.setPixel(x, y, (x / 4 + y / 4) % 2 ? qRgb(0, 0, 0) : qRgb(20 + i * 7, 30 + i * 3, 200 - i * 5));
        }
    for (int k = 0; k < 300; ++k)
        image.setPixel(k % 160, k / 160, qRgb(60 + k / 2, 90 + k / 3, 150 + k % 3));
    QImage blank(image.size(), QImage::Format_RGB32);
    blank.fill(qRgb(10, 20, 30));
    for (bool dither : {false, true}) {
        for (bool later : {false, true}) {
            SCOPED_TRACE(testing::Message() << "dither " << dither << ", later frame " << later);
            GifOptions options;
            options.dither = dither;
            const QByteArray gif = writeGif(image.size(), options, [&](GifWriter& w) {
                if (later) {
                    EXPECT_TRUE(w.addFrame(blank, 10));
                }
                EXPECT_TRUE(w.addFrame(image, 10));
            });
            const std::vector<QImage> shown = composedFrames(gif);
            ASSERT_FALSE(shown.empty());
            EXPECT_GE(psnr(shown.back(), image), 75.0);
            EXPECT_LE(worstChannelError(shown.back(), image), 1);
        }
    }
}

// Two ways of coding a long frame: noise fills the code table, then noise in
// colours the table has never seen codes so badly on it that a new table pays;
// a cellular automaton's few shapes keep coding well on the full table. Either
// way, sequential or interlaced, the picture must come back exact.
TEST(GifWriter, FullCodeTableKeptOrClearedDecodesExactly)
{
    const auto colour = [](int i) { return qRgb(i, (i * 37) % 256, 255 - i); };
    QImage noise(256, 256, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, colour(y < 64 ? int(random() % 128) : 128 + int(random() % 128)));
    // Rule 30 from a single cell, a row per step.
    QImage cells(512, 512, QImage::Format_RGB32);
    std::vector<int> row(512, 0), next(512);
    row[256] = 1;
    for (int y = 0; y < cells.height(); ++y) {
        for (int x = 0; x < cells.width(); ++x) {
            cells.setPixel(x, y, row[size_t(x)] ? qRgb(250, 250, 240) : qRgb(10, 20, 60));
            const int l = x > 0 ? row[size_t(x) - 1] : 0, r = x < 511 ? row[size_t(x) + 1] : 0;
            next[size_t(x)] = l ^ (row[size_t(x)] | r);
        }
        row.swap(next);
    }
    for (const QImage& image : {noise, cells})
        for (bool interlace : {false, true}) {
            SCOPED_TRACE(testing::Message() << image.width() << (interlace ? " interlaced" : " sequential"));
            GifOptions options;
            options.interlace = interlace;
            const QByteArray gif =
                writeGif(image.size(), options, [&](GifWriter& w) { EXPECT_TRUE(w.addFrame(image, 10)); });
            const auto decoded = decodePicture(gif);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(*decoded, image);
        }
}

namespace {

// A GIF of one image of these coded pixels, on a table of 256 grey entries.
QByteArray oneImageGif(int width, int height, const std::vector<uint8_t>& coded)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int v) { gif.append(char(v & 0xFF)).append(char(v >> 8)); };
    word(width);
    word(height);
    gif.append(char(0xF7)).append(char(0)).append(char(0)).append(QByteArray(768, '\x40'));
    gif.append(char(0x2C));
    word(0), word(0), word(width), word(height);
    gif.append(char(0));
    gif.append(reinterpret_cast<const char*>(coded.data()), qsizetype(coded.size()));
    gif.append(char(0x3B));
    return gif;
}

} // namespace

// Coded pixels where each may be stored as its own index or as another one that
// shows the same: giflib must read back one of the two for every pixel, and the
// choice must pay where it continues strings.
TEST(GifWriter, PixelsThatMayTakeEitherIndexDecodeToOneOfThem)
{
    struct Case {
        const char* name;
        int width, height;
        std::function<void(size_t, GifPixelType&, GifPixelType&)> pixel; // (i, index, either)
        bool shorter;
    };
    std::mt19937 random(11);
    const std::vector<Case> cases = {
        // A run of 1 broken by pixels that may also be 1 (say, kept from the screen).
        {"broken runs", 300, 40,
         [](size_t i, GifPixelType& index, GifPixelType& either) {
             index = i % 3 == 0 ? 2 : 1;
             either = 1;
         },
         true},
        // Noise, every other pixel free to take a second index: fills the code table.
        {"noise", 500, 300,
         [&](size_t i, GifPixelType& index, GifPixelType& either) {
             index = GifPixelType(random() % 200);
             either = i % 2 ? GifPixelType(random() % 200) : index;
         },
         false},
        // Long enough to be coded in parts on every core: runs of three colours, a
        // pixel in four at random stored transparent (3) where the screen shows the run.
        {"parts", 1000, 700,
         [&](size_t i, GifPixelType& index, GifPixelType& either) {
             either = GifPixelType((i / 5000) % 3);
             index = random() % 4 == 0 ? GifPixelType(3) : either;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t count = size_t(c.width) * size_t(c.height);
        std::vector<GifPixelType> indices(count), either(count);
        for (size_t i = 0; i < count; ++i)
            c.pixel(i, indices[i], either[i]);
        const int codeSize = gifcoding::minimumCodeSize(indices, &either);
        for (bool spread : {false, true}) {
            SCOPED_TRACE(spread ? "spread" : "one run");
            const auto encode = spread ? gifcoding::lzwEncodeSpread : gifcoding::lzwEncode;
            const std::vector<uint8_t> coded = encode(indices, codeSize, &either);
            const auto s = slurp(oneImageGif(c.width, c.height, coded));
            ASSERT_TRUE(s);
            ASSERT_EQ(s->gif->ImageCount, 1);
            const GifByteType* decoded = s->gif->SavedImages[0].RasterBits;
            size_t wrong = 0, tookOther = 0;
            for (size_t i = 0; i < count; ++i) {
                wrong += decoded[i] != indices[i] && decoded[i] != either[i];
                tookOther += decoded[i] != indices[i];
            }
            EXPECT_EQ(wrong, 0u);
            if (c.shorter) {
                EXPECT_GT(tookOther, 0u);
                EXPECT_LT(coded.size(), encode(indices, codeSize, nullptr).size());
            }
        }
    }
}

// A frame whose pixels may each take one of two indices is coded with the smallest
// code size that every pixel fits by one of them, when that is shorter; each pixel
// still reads back as one of its two.
TEST(GifWriter, CodeSizeNarrowsToTheIndicesThatFit)
{
    struct Case {
        const char* name;
        std::function<void(size_t, GifPixelType&, GifPixelType&)> pixel; // (i, index, either)
        bool hasEither;
        int codeSize;
    };
    const std::vector<Case> cases = {
        // Transparent is the last entry of a large table; the screen shows one of two colours.
        {"kept pixels take the screen's entry",
         [](size_t i, GifPixelType& index, GifPixelType& either) {
             index = i % 5 == 0 ? GifPixelType(i / 40 % 2) : 200;
             either = index == 200 ? GifPixelType(i / 40 % 2) : index;
         },
         true, 2},
        // The pixels' own indices are small; the others would widen every code.
        {"others beyond the own indices",
         [](size_t i, GifPixelType& index, GifPixelType& either) {
             index = GifPixelType(i / 3 % 3);
             either = i % 2 ? GifPixelType(250) : index;
         },
         true, 2},
        {"one index each", [](size_t i, GifPixelType& index, GifPixelType&) { index = GifPixelType(i % 10); }, false,
         4},
    };
    constexpr int kWidth = 120, kHeight = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t count = size_t(kWidth) * kHeight;
        std::vector<GifPixelType> indices(count), either(c.hasEither ? count : 0);
        GifPixelType unused = 0;
        for (size_t i = 0; i < count; ++i)
            c.pixel(i, indices[i], c.hasEither ? either[i] : unused);
        std::vector<GifPixelType> data = indices, others = either;
        const int codeSize = gifcoding::narrowestCodeSize(data, others);
        EXPECT_EQ(codeSize, c.codeSize);
        const auto s = slurp(oneImageGif(kWidth, kHeight, gifcoding::lzwEncode(data, codeSize, &others)));
        ASSERT_TRUE(s);
        ASSERT_EQ(s->gif->ImageCount, 1);
        const GifByteType* decoded = s->gif->SavedImages[0].RasterBits;
        size_t wrong = 0;
        for (size_t i = 0; i < count; ++i)
            wrong += decoded[i] != indices[i] && (!c.hasEither || decoded[i] != either[i]);
        EXPECT_EQ(wrong, 0u);
    }
}

// The coder may end a string short of the longest one its table has, where the
// next string then reaches further: the decoder must still read back every pixel,
// the frame must never come out longer than with the longest strings, and where
// the longest strings keep ending at the wrong place in a repeating pattern it
// must come out shorter.
TEST(GifWriter, StringsCutShortWhereTheNextReachesFurtherDecodeAndNeverCostMore)
{
    struct Case {
        const char* name;
        int width, height;
        std::function<GifPixelType(int, int)> pixel;
        double mostOfLongest; // coded bytes, at most this share of the longest strings'
    };
    const GifPixelType tile[17] = {3, 1, 1, 3, 2, 1, 2, 3, 2, 1, 2, 0, 2, 0, 2, 2, 2};
    std::mt19937 random(153);
    const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const std::vector<Case> cases = {
        // 17 pixels of 4 colours over and over, each row moved on by 4.
        {"repeating pattern", 64, 64, [&](int x, int y) { return tile[(x + 4 * y) % 17]; }, 0.9},
        // A ramp in 64 steps, ordered-dithered: long enough for a full table.
        {"dithered ramp", 600, 100,
         [&](int x, int y) { return GifPixelType(std::min(63, (x * 64 * 16 / 600 + bayer[y & 3][x & 3]) / 16)); }, 1.0},
        {"noise", 200, 150, [&](int, int) { return GifPixelType(random() % 16); }, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GifPixelType> indices(size_t(c.width) * size_t(c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                indices[size_t(y) * size_t(c.width) + size_t(x)] = c.pixel(x, y);
        const int codeSize = gifcoding::minimumCodeSize(indices);
        const std::vector<uint8_t> coded = gifcoding::lzwEncode(indices, codeSize);
        const auto s = slurp(oneImageGif(c.width, c.height, coded));
        ASSERT_TRUE(s);
        ASSERT_EQ(s->gif->ImageCount, 1);
        EXPECT_TRUE(std::equal(indices.begin(), indices.end(), s->gif->SavedImages[0].RasterBits));
        size_t codedBytes = 0;
        for (size_t at = 1; at < coded.size() && coded[at] != 0; at += size_t(coded[at]) + 1)
            codedBytes += coded[at];
        // lzwCodeBits: the longest strings, a full table cleared.
        const size_t longestBytes = (gifcoding::lzwCodeBits(indices, codeSize) + 7) / 8;
        EXPECT_LE(double(codedBytes), c.mostOfLongest * double(longestBytes));
    }
}

// Dithering spreads the palette's error over smooth areas only: on edges and in
// noise, where the picture's own detail hides that error, each pixel keeps its
// nearest entry.
TEST(GifWriter, DitheringLeavesEdgesAndNoiseAlone)
{
    using gifcoding::IndexedFrame;
    using gifcoding::PaletteMapper;
    std::vector<GifColorType> greys;
    for (int v = 0; v < 256; v += 32)
        greys.push_back(GifColorType{GifByteType(v), GifByteType(v), GifByteType(v)});
    const PaletteMapper mapper(greys);
    const auto nearest = [](int v) { return std::min(7, (v + 16) / 32); };
    // Left: a slow ramp from 40 to 47, whose nearest entry is 32 throughout. Right:
    // noise of dark and light pixels in a checkerboard, every pixel far from its
    // neighbours.
    QImage image(128, 64, QImage::Format_RGBA8888);
    std::mt19937 random(3);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = x < 64 ? 40 + x / 8 : (x + y) % 2 ? int(random() % 96) : 160 + int(random() % 96);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    IndexedFrame out;
    mapper.map(image, true, -1, out, false);
    double rampShown = 0, rampWanted = 0;
    int noiseOffNearest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = qRed(image.pixel(x, y));
            const int index = out.indices[size_t(y) * 128 + size_t(x)];
            if (x < 63) {
                rampShown += greys[size_t(index)].Red;
                rampWanted += v;
            } else if (x > 64) {
                // (a tie may go either way)
                noiseOffNearest +=
                    std::abs(greys[size_t(index)].Red - v) != std::abs(greys[size_t(nearest(v))].Red - v);
            }
        }
    // The ramp is dithered: nearest entries alone would show 32 everywhere.
    EXPECT_GT(rampShown / rampWanted, 0.85);
    EXPECT_EQ(noiseOffNearest, 0);
}

TEST(GifWriter, OneLargePictureSpreadOverTheCoresDependsOnlyOnThePicture)
{
    // Large enough to be sampled for its palette and coded in parts.
    const int w = 1200, h = 900;
    std::mt19937 random(11);
    // 200 colours: noise above, long runs below, and one thin line of a colour of its
    // own on a row the palette's sample skips.
    QImage few(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            few.setPixel(x, y,
                         y < h / 2 ? qRgb(int(random() % 199), 40, 90) : qRgb(0, (x / 97 + y / 61) % 2 * 200, 30));
    for (int x = 0; x < w; ++x)
        few.setPixel(x, 601, qRgb(255, 0, 255));
    // Far more colours than a palette holds, with see-through corner.
    QImage many(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            many.setPixel(x, y,
                          x < 100 && y < 100 ? qRgba(0, 0, 0, 0)
                                             : qRgb((x * 255) / w, (y * 255) / h, int(random() % 16) + 96));

    for (const QImage& image : {few, many}) {
        SCOPED_TRACE(image.hasAlphaChannel() ? "many colours" : "few colours");
        QByteArray first;
        for (int threads : {0, 1, 3}) {
            gifcoding::setMostPartThreadsForTest(threads);
            const QByteArray gif = encodeGif(image);
            if (first.isEmpty())
                first = gif;
            else
                EXPECT_EQ(gif, first) << "the bytes depend on the number of threads (" << threads << ")";
        }
        gifcoding::setMostPartThreadsForTest(0);
        const std::optional<QImage> decoded = decodePicture(first);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->size(), image.size());
        if (!image.hasAlphaChannel()) {
            EXPECT_EQ(decoded->convertToFormat(QImage::Format_RGB32), image);
            continue;
        }
        // As close as a frame of an animation, where one frame has the machine to itself.
        const auto psnrOf = [&](const QImage& shown) {
            double error = 0;
            qint64 opaque = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const QRgb want = image.pixel(x, y), got = shown.pixel(x, y);
                    EXPECT_EQ(qAlpha(got) == 0, qAlpha(want) == 0) << x << "," << y;
                    if (qAlpha(want) == 0)
                        continue;
                    const int dr = qRed(want) - qRed(got), dg = qGreen(want) - qGreen(got),
                              db = qBlue(want) - qBlue(got);
                    error += dr * dr + dg * dg + db * db;
                    ++opaque;
                }
            return 10 * std::log10(3 * 255.0 * 255.0 / (error / double(opaque)));
        };
        const std::optional<QImage> animated =
            decodePicture(writeGif(image.size(), GifOptions{}, [&](GifWriter& writer) { writer.addFrame(image, 0); }));
        ASSERT_TRUE(animated);
        const double spread = psnrOf(*decoded), reference = psnrOf(*animated);
        EXPECT_GT(spread, reference - 0.5) << "reference " << reference;
    }
}

namespace {

// The options with the palettes a survey of the frames makes, as a save sets them.
GifOptions surveyed(const std::vector<QImage>& frames, GifOptions options)
{
    GifClipSurvey survey(frames.front().size(), options);
    for (const QImage& f : frames)
        survey.addFrame(f);
    options.clipPalette = survey.palette();
    options.screenPalette = survey.screenPalette();
    return options;
}

QByteArray writeFrames(const std::vector<QImage>& frames, const GifOptions& options)
{
    return writeGif(frames.front().size(), options, [&](GifWriter& w) {
        for (const QImage& f : frames)
            EXPECT_TRUE(w.addFrame(f, 10));
    });
}

} // namespace

TEST(GifWriter, OnePaletteForTheWholeClip)
{
    // Sixteen flat colours in blocks.
    const auto blocks = [](int shift) {
        QImage image(96, 64, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(40 * ((x / 24 + shift) % 4) + 10, 50 * (y / 16), 200));
        return image;
    };
    // Frames of many colours share the clip's palette: no table of their own, no
    // error that builds up, fewer bytes than palettes of their own. A frame of few
    // colours among them stays exact.
    std::vector<QImage> frames;
    for (int step = 0; step < 24; ++step)
        frames.push_back(driftingGradient(step));
    frames[10] = blocks(0);
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither);
        GifOptions options;
        options.dither = dither;
        const GifOptions shared = surveyed(frames, options);
        ASSERT_FALSE(shared.clipPalette.empty());
        ASSERT_LE(shared.clipPalette.size(), 255u);
        EXPECT_TRUE(shared.screenPalette.empty());
        const QByteArray gif = writeFrames(frames, shared);
        EXPECT_LT(gif.size(), writeFrames(frames, options).size());
        const auto s = slurp(gif);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->gif->ImageCount, int(frames.size()));
        for (int i = 0; i < s->gif->ImageCount; ++i) {
            if (i != 10) {
                EXPECT_EQ(s->gif->SavedImages[i].ImageDesc.ColorMap, nullptr)
                    << "frame " << i << " has a table of its own";
            }
        }
        const std::vector<QImage> shown = composedFrames(gif);
        ASSERT_EQ(shown.size(), frames.size());
        EXPECT_EQ(shown[10].convertToFormat(QImage::Format_RGB32), frames[10]);
        const double first = psnr(shown.front(), frames.front());
        EXPECT_GT(first, 30.0);
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_GE(psnr(shown[i], frames[i]), first - 3.0) << "frame " << i << ", first frame " << first << " dB";
    }

    // At most 255 colours in all: the clip's palette is exactly those colours, so every
    // frame stays exact in the one table.
    GifClipSurvey few(QSize(96, 64), GifOptions{});
    few.addFrame(blocks(0));
    few.addFrame(blocks(1));
    std::vector<QRgb> colours = few.palette();
    std::sort(colours.begin(), colours.end());
    std::vector<QRgb> expected;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            expected.push_back(qRgb(40 * a + 10, 50 * b, 200));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(colours, expected);

    // A clip mostly of few colours (antialiased text, say) has no palette of its own:
    // its frames keep palettes refined on their own colours.
    GifClipSurvey mostlyFew(QSize(96, 64), GifOptions{});
    for (int i = 0; i < 3; ++i)
        mostlyFew.addFrame(blocks(i));
    mostlyFew.addFrame(driftingGradient(0));
    EXPECT_TRUE(mostlyFew.palette().empty());
}

TEST(GifWriter, ColoursKeptOnlyCloseEnoughStayOnlyInLongRuns)
{
    // The screen shows A everywhere. The new frame's pixels are nearer B or C, and
    // A is within the slack of their source ('c' below) or within one and a half
    // times it ('n'). Runs of such pixels lie between pixels that change anyway (D).
    // A run stays A when it is long and at most one pixel in eight of it is an 'n';
    // otherwise its pixels are sent as B and C, where keeping A would add error and
    // save no codes.
    const GifColorType a{100, 100, 100}, b{110, 110, 110}, c{90, 90, 90}, d{250, 20, 20};
    const std::vector<GifColorType> palette{a, b, c, d};
    const struct {
        std::string pixels;
        bool stays;
    } runs[] = {
        {std::string(1, 'c'), false},        {std::string(4, 'c'), false},
        {std::string(15, 'c'), false},       {std::string(16, 'c'), true},
        {std::string(24, 'c'), true},        {"ccccnccccccccccccncccccc", true}, // 2 of 24
        {"ccncccncccncccncccncccnc", false}, // 6 of 24: and what is left between them is short
        {"cccccccncccccccc", true},          // 1 of 16
        {std::string(15, 'n'), false},
    };
    std::vector<std::pair<char, bool>> pattern{{'D', false}}; // each pixel, and whether its run stays
    for (const auto& run : runs) {
        for (char p : run.pixels)
            pattern.emplace_back(p, run.stays);
        pattern.emplace_back('D', false);
    }
    const int width = int(pattern.size()), height = 8;
    gifcoding::IndexedFrame frame;
    frame.width = width;
    frame.height = height;
    frame.palette = palette;
    QImage source(width, height, QImage::Format_RGBA8888);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const char kind = pattern[size_t(x)].first;
            const bool nearB = random() % 2;
            // 'c': 6 levels from A in each channel, 'n': 7 (slack below: 118 and 177 squared).
            const int offset = kind == 'n' ? 7 : 6;
            if (kind == 'D') {
                frame.indices.push_back(3);
                source.setPixelColor(x, y, QColor(250, 20, 20));
            } else {
                frame.indices.push_back(nearB ? 1 : 2);
                const int v = nearB ? 100 + offset : 100 - offset;
                source.setPixelColor(x, y, QColor(v, v, v));
            }
        }
    const std::vector<GifPixelType> mapped = frame.indices;
    const std::vector<uint32_t> shown(size_t(width) * height, gifcoding::rgbOf(a));
    const int slack = 3 * 6 * 6 + 10;
    QPoint origin(0, 0);
    gifcoding::dropShownPixels(frame, origin, {shown, width, -1}, {&source, slack, 0});

    ASSERT_GE(frame.transparentIndex, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto [kind, stays] = pattern[size_t(x)];
            if (kind == 'D')
                continue;
            uint32_t colour = shown[size_t(y) * width + x];
            const QPoint at = QPoint(x, y) - origin;
            if (at.x() >= 0 && at.y() >= 0 && at.x() < frame.width && at.y() < frame.height) {
                const int index = frame.indices[size_t(at.y()) * frame.width + at.x()];
                if (index != frame.transparentIndex)
                    colour = gifcoding::rgbOf(frame.palette[size_t(index)]);
            }
            const uint32_t own = gifcoding::rgbOf(palette[mapped[size_t(y) * width + x]]);
            EXPECT_EQ(colour, stays ? gifcoding::rgbOf(a) : own) << "x " << x << ", y " << y << ", '" << kind << "'";
        }
}

namespace {

// 150 pairs of colours one level of blue apart; the pairs lie far from each other.
QRgb pairColour(int pair, int member)
{
    return qRgb(40 + (pair % 15) * 12, 40 + (pair / 15) * 18, 100 + member);
}

// Frame `step` of `steps`: every one of the 300 colours once, then each pixel one
// pair's colour, all the first of the pair at the start of the clip, more and more
// pixels the second as it goes on, and all the second at its end. The colours stay
// the same; their counts shift.
QImage shiftingCounts(int step, int steps)
{
    QImage image(120, 90, QImage::Format_RGB32);
    for (int i = 0; i < image.width() * image.height(); ++i) {
        const uint32_t hash = uint32_t(i) * 2654435761u;
        const int pair = i < 300 ? i / 2 : int((hash >> 8) % 150);
        const int member = i < 300 ? i % 2 : int((hash >> 20) % uint32_t(steps - 1)) < step;
        image.setPixel(i % image.width(), i / image.width(), pairColour(pair, member));
    }
    return image;
}

} // namespace

TEST(GifWriter, ClipOfAFewColoursMoreThanATableGetsOnePaletteForAllItsCounts)
{
    // A palette refined on the first frame's counts holds what that frame shows most
    // and merges the rest; as the counts shift, later frames would show more and
    // more pixels a level off, all within what a reused palette may cost. The clip's
    // palette, refined on all its counts, serves every frame alike.
    constexpr int kSteps = 24;
    std::vector<QImage> frames;
    for (int step = 0; step < kSteps; ++step)
        frames.push_back(shiftingCounts(step, kSteps));
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither);
        GifOptions options;
        options.dither = dither;
        options = surveyed(frames, options);
        EXPECT_TRUE(options.clipPalette.empty());
        ASSERT_FALSE(options.screenPalette.empty());
        ASSERT_LE(options.screenPalette.size(), 255u);
        const QByteArray gif = writeFrames(frames, options);
        const std::vector<QImage> shown = composedFrames(gif);
        ASSERT_EQ(shown.size(), frames.size());
        const double first = psnr(shown.front(), frames.front());
        EXPECT_GT(first, 55.0);
        for (size_t i = 1; i < frames.size(); ++i) {
            EXPECT_GE(psnr(shown[i], frames[i]), first - 3.0) << "frame " << i << ", first frame " << first << " dB";
            EXPECT_LE(worstChannelError(shown[i], frames[i]), 1) << "frame " << i;
        }
    }

    // Frames that mostly fit a table keep their colours exactly: no palette refined
    // on the clip's counts, though it has more than 255 colours in all (a table made
    // for the screen holds the colours of the frames that use it as they are).
    std::vector<QImage> mostlyExact;
    QImage few(frames.front().size(), QImage::Format_RGB32);
    for (int pair = 0; pair < 150; ++pair) {
        few.fill(pairColour(pair, 0));
        few.setPixel(0, 0, pairColour(pair, 1));
        mostlyExact.push_back(few.copy());
    }
    mostlyExact.push_back(frames.back());
    const GifOptions exact = surveyed(mostlyExact, GifOptions{});
    EXPECT_TRUE(exact.clipPalette.empty());
    const std::vector<QImage> shownExact = composedFrames(writeFrames(mostlyExact, exact));
    ASSERT_EQ(shownExact.size(), mostlyExact.size());
    for (size_t i = 0; i + 1 < mostlyExact.size(); ++i)
        EXPECT_EQ(shownExact[i].convertToFormat(QImage::Format_RGB32), mostlyExact[i]) << "frame " << i;
}

namespace {

// Each image's LZW code size and whether it has a colour table of its own, read
// from the blocks of a GIF.
struct StoredImage {
    int codeSize = 0;
    bool ownTable = false;
};
std::vector<StoredImage> storedImages(const QByteArray& gif)
{
    std::vector<StoredImage> out;
    const auto byte = [&gif](qsizetype at) { return at < gif.size() ? int(uchar(gif[at])) : 0; };
    const auto skipSubBlocks = [&](qsizetype at) {
        while (at < gif.size() && byte(at) != 0)
            at += byte(at) + 1;
        return at + 1;
    };
    qsizetype at = 13 + ((byte(10) & 0x80) ? 3 * (2 << (byte(10) & 7)) : 0);
    while (at < gif.size()) {
        const int kind = byte(at);
        if (kind == 0x21) {
            at = skipSubBlocks(at + 2);
        } else if (kind == 0x2C) {
            const int flags = byte(at + 9);
            at += 10 + ((flags & 0x80) ? 3 * (2 << (flags & 7)) : 0);
            out.push_back({byte(at), (flags & 0x80) != 0});
            at = skipSubBlocks(at + 1);
        } else {
            break;
        }
    }
    return out;
}

} // namespace

// A desktop of few colours: most frames change a few pixels, to colours the clip
// changes to often (text typed). The screen's table lists those first, after its
// transparent entry, so such frames are coded with indices of a few bits.
TEST(GifWriter, FramesDrawingInTheClipsCommonColoursCodeNarrow)
{
    QImage desktop(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < desktop.height(); ++y)
        for (int x = 0; x < desktop.width(); ++x)
            desktop.setPixel(x, y, qRgb(x % 100 + 50, 100, y < 60 ? 10 : 250)); // 200 colours
    std::vector<QImage> frames{desktop};
    for (int step = 1; step < 12; ++step) {
        QImage frame = frames.back().copy();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 6; ++x) // a letter typed, black on a white cell
                frame.setPixel(12 * step + x, 40 + y, (x + y) % 3 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        frames.push_back(frame);
    }
    const GifOptions options = surveyed(frames, GifOptions{});
    ASSERT_EQ(options.clipPalette.size(), 202u);
    const QByteArray gif = writeFrames(frames, options);
    const std::vector<QImage> shown = composedFrames(gif);
    ASSERT_EQ(shown.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(shown[i].convertToFormat(QImage::Format_RGB32), frames[i]) << "frame " << i;
    const std::vector<StoredImage> images = storedImages(gif);
    ASSERT_EQ(images.size(), frames.size());
    EXPECT_EQ(images[0].codeSize, 8);
    for (size_t i = 1; i < images.size(); ++i) {
        EXPECT_FALSE(images[i].ownTable) << "frame " << i;
        EXPECT_LE(images[i].codeSize, 2) << "frame " << i;
    }
}

// A desktop of more colours than a table holds whose frames each hold fewer: the
// screen's table holds the first frame's colours and those that later frames change
// to, as many frames as fit, which then need no table of their own; every frame
// stays exact.
TEST(GifWriter, DesktopFramesOfFewNewColoursShareTheScreensTable)
{
    QImage desktop(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < desktop.height(); ++y)
        for (int x = 0; x < desktop.width(); ++x)
            desktop.setPixel(x, y, qRgb(x % 100, 20, 30)); // 100 colours
    std::vector<QImage> frames{desktop};
    // Six windows opening one after another, each in 30 colours of its own: 280 in all.
    for (int window = 0; window < 6; ++window) {
        QImage frame = frames.back().copy();
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 30; ++x)
                frame.setPixel(5 + x, 5 + 12 * window + y, qRgb(150 + x, 40 * window, 90));
        frames.push_back(frame);
    }
    GifOptions options = surveyed(frames, GifOptions{});
    EXPECT_TRUE(options.clipPalette.empty());
    ASSERT_FALSE(options.screenPalette.empty());
    EXPECT_LE(options.screenPalette.size(), 255u);
    const QByteArray gif = writeFrames(frames, options);
    const std::vector<QImage> shown = composedFrames(gif);
    ASSERT_EQ(shown.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(shown[i].convertToFormat(QImage::Format_RGB32), frames[i]) << "frame " << i;
    const std::vector<StoredImage> images = storedImages(gif);
    ASSERT_EQ(images.size(), frames.size());
    // 100 + 5 x 30 colours fit; the sixth window needs a table of its own.
    EXPECT_EQ(std::count_if(images.begin(), images.end(), [](const StoredImage& i) { return i.ownTable; }), 1);
}

TEST(GifWriter, PaletteForColourCountsMergesOnlyWhatCostsLittle)
{
    std::vector<std::pair<uint32_t, uint64_t>> pairs; // 0x00RRGGBB and a count
    for (int pair = 0; pair < 150; ++pair)
        for (int member : {0, 1})
            pairs.emplace_back(pairColour(pair, member) & 0xFFFFFFu, 100 + pair);
    std::vector<std::pair<uint32_t, uint64_t>> fits(pairs.begin(), pairs.begin() + 200);
    std::vector<std::pair<uint32_t, uint64_t>> tooMany;
    for (uint32_t c = 0; c < 511; ++c)
        tooMany.emplace_back(c * 0x010203u, 10);

    // Colours that fit come back as they are; far more than fit get nothing.
    std::vector<GifColorType> palette = gifcoding::paletteForCounts(fits, 255);
    std::vector<uint32_t> got, expected;
    for (const GifColorType& c : palette)
        got.push_back(gifcoding::rgbOf(c));
    for (const auto& [c, n] : fits)
        expected.push_back(c);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(gifcoding::paletteForCounts(tooMany, 255).empty());

    // 300 colours: pairs a level apart are merged, more of them than the table's size
    // asks for, since each costs little; no two pairs share an entry.
    palette = gifcoding::paletteForCounts(pairs, 255);
    EXPECT_LT(palette.size(), 240u);
    EXPECT_GE(palette.size(), 150u);
    for (const auto& [c, n] : pairs) {
        int nearest = INT_MAX;
        for (const GifColorType& e : palette) {
            const int dr = int(e.Red) - int(c >> 16), dg = int(e.Green) - int((c >> 8) & 0xFF),
                      db = int(e.Blue) - int(c & 0xFF);
            nearest = std::min(nearest, dr * dr + dg * dg + db * db);
        }
        EXPECT_LE(nearest, 1) << std::hex << c;
    }
}

namespace {

// A stop while frames are being quantized ends the writer at once: they are left to end on
// their own threads, their results unused, and nothing more is written.
TEST(GifWriter, AStopLeavesTheFramesBeingQuantizedToEndOnTheirOwn)
{
    // Frames of noise, each needing a palette of its own: quantizing one takes a while.
    std::mt19937 random(5);
    std::vector<QImage> frames;
    for (int i = 0; i < 2; ++i) {
        QImage image(1280, 720, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            std::generate(line, line + image.width(), [&random] { return quint32(random()) | 0xFF000000u; });
        }
        frames.push_back(image);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    GifOptions options;
    options.threads = 2;
    std::atomic<bool> stop{false};
    options.stopRequested = [&stop] { return stop.load(); };
    QElapsedTimer sinceStop;
    {
        GifWriter writer(&buffer, QSize(1280, 720), options);
        for (const QImage& frame : frames)
            ASSERT_TRUE(writer.addFrame(frame, 10)) << writer.errorText().toStdString();
        const qint64 written = out.size();
        stop = true;
        sinceStop.start();
        EXPECT_FALSE(writer.finish());
        EXPECT_EQ(writer.errorText(), QStringLiteral("stopped"));
        EXPECT_FALSE(writer.addFrame(frames[0], 10));
        EXPECT_EQ(out.size(), written);
    }
    // Quantizing what was in flight would have taken far longer.
    EXPECT_LT(sinceStop.elapsed(), 300);
    waitForAllTasks();
}

} // namespace
