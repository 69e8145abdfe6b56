// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gif_writer.h"

#include <QIODevice>

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxGifSide = 65535;

int writeToSink(GifFileType* gif, const GifByteType* data, int length)
{
    auto* sink = static_cast<GifWriter::Sink*>(gif->UserData);
    if (length <= 0 || sink->discard)
        return std::max(length, 0);
    if (sink->failed)
        return 0;
    const qint64 written = sink->device->write(reinterpret_cast<const char*>(data), length);
    if (written != length) {
        sink->failed = true;
        return written > 0 ? int(written) : 0;
    }
    return length;
}

struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};
using LiqAttr = std::unique_ptr<liq_attr, LiqDeleter>;
using LiqImage = std::unique_ptr<liq_image, LiqDeleter>;
using LiqResult = std::unique_ptr<liq_result, LiqDeleter>;

struct MapDeleter {
    void operator()(ColorMapObject* p) const { GifFreeMapObject(p); }
};

// One frame reduced to palette indices.
struct IndexedFrame {
    int width = 0;
    int height = 0;
    std::vector<GifPixelType> indices;
    std::vector<GifColorType> palette;  // 1..256 entries
    int transparentIndex = NO_TRANSPARENT_COLOR;
};

int squaredDistance(const GifColorType& a, const GifColorType& b)
{
    const int dr = a.Red - b.Red, dg = a.Green - b.Green, db = a.Blue - b.Blue;
    return dr * dr + dg * dg + db * db;
}

// Nearest palette entry other than `excluded` (-1 when the palette has no other entry).
int nearestOther(const std::vector<GifColorType>& palette, const GifColorType& colour, int excluded)
{
    int best = -1, bestDistance = 0;
    for (int i = 0; i < int(palette.size()); ++i) {
        if (i == excluded)
            continue;
        const int d = squaredDistance(palette[i], colour);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Reduces `rgba` (Format_RGBA8888, alpha already 0 or 255) to at most 256
// colours. Every pixel with alpha 0 gets the transparent index, no opaque
// pixel does.
bool quantize(const QImage& rgba, bool dither, bool hasTransparent, IndexedFrame& out, QString& error)
{
    const int w = rgba.width(), h = rgba.height();
    LiqAttr attr(liq_attr_create());
    if (!attr) {
        error = QStringLiteral("libimagequant: cannot create attributes");
        return false;
    }
    // Keep one slot free so a transparent entry can always be added.
    if (liq_set_max_colors(attr.get(), hasTransparent ? 255 : 256) != LIQ_OK) {
        error = QStringLiteral("libimagequant: cannot set the palette size");
        return false;
    }
    std::vector<void*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = const_cast<uchar*>(rgba.constScanLine(y));
    LiqImage image(liq_image_create_rgba_rows(attr.get(), rows.data(), w, h, 0));
    if (!image) {
        error = QStringLiteral("libimagequant: cannot take the frame");
        return false;
    }
    liq_result* rawResult = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK || !rawResult) {
        error = QStringLiteral("libimagequant: quantization failed");
        return false;
    }
    LiqResult result(rawResult);
    if (liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f) != LIQ_OK) {
        error = QStringLiteral("libimagequant: cannot set dithering");
        return false;
    }
    out.width = w;
    out.height = h;
    out.indices.assign(size_t(w) * size_t(h), 0);
    if (liq_write_remapped_image(result.get(), image.get(), out.indices.data(), out.indices.size()) != LIQ_OK) {
        error = QStringLiteral("libimagequant: remapping failed");
        return false;
    }
    const liq_palette* palette = liq_get_palette(result.get());
    if (!palette || palette->count < 1 || palette->count > 256) {
        error = QStringLiteral("libimagequant: no palette");
        return false;
    }
    out.palette.clear();
    int transparent = NO_TRANSPARENT_COLOR;
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        out.palette.push_back(GifColorType{c.r, c.g, c.b});
        if (hasTransparent && transparent < 0 && c.a == 0)
            transparent = int(i);
    }
    if (!hasTransparent)
        return true;
    if (transparent < 0) {
        transparent = int(out.palette.size());
        out.palette.push_back(GifColorType{0, 0, 0});
    }
    out.transparentIndex = transparent;
    // Transparency is all-or-nothing: fix up pixels whose index disagrees with their alpha.
    for (int y = 0; y < h; ++y) {
        const uchar* src = rgba.constScanLine(y);
        GifPixelType* dst = out.indices.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const uchar* px = src + 4 * x;
            if (px[3] == 0) {
                dst[x] = GifPixelType(transparent);
            } else if (dst[x] == transparent) {
                const GifColorType colour{px[0], px[1], px[2]};
                int other = nearestOther(out.palette, colour, transparent);
                if (other < 0) {
                    other = int(out.palette.size());
                    out.palette.push_back(colour);
                }
                dst[x] = GifPixelType(other);
            }
        }
    }
    return true;
}

// The frame cropped to the screen, as RGBA with alpha forced to 0 or 255.
QImage preparedFrame(const QImage& frame, QSize screen, bool& hasTransparent)
{
    const int w = std::min(frame.width(), screen.width());
    const int h = std::min(frame.height(), screen.height());
    QImage cropped = (w == frame.width() && h == frame.height()) ? frame : frame.copy(0, 0, w, h);
    QImage rgba = cropped.convertToFormat(QImage::Format_RGBA8888);
    hasTransparent = false;
    if (rgba.isNull() || !cropped.hasAlphaChannel())
        return rgba;
    for (int y = 0; y < h; ++y) {
        uchar* px = rgba.scanLine(y);
        for (int x = 0; x < w; ++x, px += 4) {
            if (px[3] == 0) {
                px[0] = px[1] = px[2] = 0;
                hasTransparent = true;
            } else {
                px[3] = 255;
            }
        }
    }
    return rgba;
}

// Rows in storage order: top to bottom, or the four interlace passes.
std::vector<int> rowOrder(int height, bool interlace)
{
    std::vector<int> order;
    order.reserve(size_t(height));
    if (!interlace) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    static constexpr std::array<std::array<int, 2>, 4> passes{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
    for (const auto& pass : passes)
        for (int y = pass[0]; y < height; y += pass[1])
            order.push_back(y);
    return order;
}

}  // namespace

GifWriter::GifWriter(QIODevice* out, QSize screen, GifOptions options)
    : screen_(screen), options_(options)
{
    sink_.device = out;
    if (!out || !out->isWritable()) {
        fail(QStringLiteral("the output is not open for writing"));
        return;
    }
    if (screen.width() < 1 || screen.height() < 1 || screen.width() > kMaxGifSide || screen.height() > kMaxGifSide) {
        fail(QStringLiteral("screen size %1x%2 is out of range").arg(screen.width()).arg(screen.height()));
        return;
    }
    int error = 0;
    gif_ = EGifOpen(&sink_, writeToSink, &error);
    if (!gif_) {
        fail(QStringLiteral("giflib: %1").arg(QString::fromUtf8(GifErrorString(error))));
        return;
    }
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, screen.width(), screen.height(), 8, 0, nullptr) != GIF_OK) {
        gifFailed("screen descriptor");
        return;
    }
    if (options_.loopCount >= 0) {
        const int count = std::min(options_.loopCount, 0xFFFF);
        const GifByteType loop[3] = {1, GifByteType(count & 0xFF), GifByteType(count >> 8)};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK
            || EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK
            || EGifPutExtensionBlock(gif_, 3, loop) != GIF_OK
            || EGifPutExtensionTrailer(gif_) != GIF_OK) {
            gifFailed("loop block");
            return;
        }
    }
    if (sink_.failed)
        fail(QStringLiteral("writing the GIF header failed"));
}

GifWriter::~GifWriter()
{
    if (gif_) {
        sink_.discard = true;
        EGifCloseFile(gif_, nullptr);
    }
}

bool GifWriter::fail(const QString& text)
{
    if (error_.isEmpty())
        error_ = text;
    return false;
}

bool GifWriter::gifFailed(const char* step)
{
    if (sink_.failed)
        return fail(QStringLiteral("writing the GIF failed (%1)").arg(QLatin1String(step)));
    return fail(QStringLiteral("giflib: %1 (%2)").arg(QString::fromUtf8(GifErrorString(gif_->Error)), QLatin1String(step)));
}

bool GifWriter::addFrame(const QImage& frame, int delayCentiseconds)
{
    if (!error_.isEmpty())
        return false;
    if (!gif_)
        return fail(QStringLiteral("the GIF is already finished"));
    if (frame.isNull())
        return fail(QStringLiteral("empty frame"));

    bool hasTransparent = false;
    const QImage rgba = preparedFrame(frame, screen_, hasTransparent);
    if (rgba.isNull())
        return fail(QStringLiteral("cannot convert the frame"));
    IndexedFrame indexed;
    QString quantizeError;
    if (!quantize(rgba, options_.dither, hasTransparent, indexed, quantizeError))
        return fail(quantizeError);

    int bits = 1;
    while ((1 << bits) < int(indexed.palette.size()))
        ++bits;
    std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
    std::copy(indexed.palette.begin(), indexed.palette.end(), colours.begin());
    std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(int(colours.size()), colours.data()));
    if (!map)
        return fail(QStringLiteral("giflib: cannot make the colour map"));

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(delayCentiseconds, 0, 0xFFFF);
    control.TransparentColor = indexed.transparentIndex;
    GifByteType extension[4];
    const size_t extensionLength = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(extensionLength), extension) != GIF_OK)
        return gifFailed("graphic control extension");

    if (EGifPutImageDesc(gif_, 0, 0, indexed.width, indexed.height, options_.interlace, map.get()) != GIF_OK)
        return gifFailed("image descriptor");
    for (int y : rowOrder(indexed.height, options_.interlace)) {
        GifPixelType* line = indexed.indices.data() + size_t(y) * size_t(indexed.width);
        if (EGifPutLine(gif_, line, indexed.width) != GIF_OK)
            return gifFailed("pixels");
    }
    if (sink_.failed)
        return fail(QStringLiteral("writing the GIF failed (frame)"));
    return true;
}

bool GifWriter::finish()
{
    if (!gif_)
        return fail(QStringLiteral("the GIF is already finished"));
    GifFileType* gif = gif_;
    gif_ = nullptr;
    if (!error_.isEmpty()) {
        sink_.discard = true;
        EGifCloseFile(gif, nullptr);
        return false;
    }
    int error = 0;
    if (EGifCloseFile(gif, &error) != GIF_OK)
        return fail(QStringLiteral("giflib: %1 (trailer)").arg(QString::fromUtf8(GifErrorString(error))));
    if (sink_.failed)
        return fail(QStringLiteral("writing the GIF failed (trailer)"));
    return true;
}

QString GifWriter::errorText() const
{
    return error_;
}
