// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF writer's work on single frames: palettes (libimagequant) and mapping to
// the screen's palette.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <gif_lib.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace gifcoding {

// One frame reduced to palette indices.
struct IndexedFrame {
    int width = 0;
    int height = 0;
    std::vector<GifPixelType> indices;
    std::vector<GifColorType> palette; // 1..256 entries
    int transparentIndex = NO_TRANSPARENT_COLOR;
    bool usesScreenPalette = false; // indices into the screen's palette, no table of its own
    bool drawsNothing = false;      // one transparent pixel
    // Empty, or per pixel an index that shows the same on screen as `indices`
    // (the same index where there is no other): the coder may take either.
    std::vector<GifPixelType> either;
};

// The first frame's palette, written as the screen's colour table so that later
// frames whose colours it holds need no table of their own. Its last entry is
// kept for transparency when it has room.
struct ScreenPalette {
    std::vector<GifColorType> colours;
    int transparentIndex = NO_TRANSPARENT_COLOR;
    // Mean squared RGB distance of the first frame's pixels from what its indices show.
    double meanError = 0;
};

// What no frame has drawn yet, in a screen of 0x00RRGGBB colours.
inline constexpr uint32_t kNothingShown = 0xFF000000u;

inline uint32_t rgbOf(const GifColorType& c)
{
    return (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | uint32_t(c.Blue);
}

// Bits per index of a colour table holding this many colours (1..8).
int bitsFor(size_t colours);

// Reduces `rgba` (Format_RGBA8888, alpha already 0 or 255) to at most 256
// colours (255 with `reserveSlot`). Every pixel with alpha 0 gets the transparent
// index, no opaque pixel does.
bool quantize(const QImage& rgba, bool dither, bool hasTransparent, IndexedFrame& out, QString& error,
              bool reserveSlot = false);

// A palette of at most `maxColours` entries for colours (0x00RRGGBB) seen with
// these pixel counts: the colours themselves when they fit, else, for at most
// twice as many, the closest merged and refined on the counts; empty for more.
std::vector<GifColorType> paletteForCounts(const std::vector<std::pair<uint32_t, uint64_t>>& counts, int maxColours);

// Whether the picture (RGBA8888) uses at most `limit` (<= 1000) colours; all-zero
// pixels (transparent) count as one colour.
bool fewColours(const QImage& image, int limit);

// Squared RGB distance of two colours.
inline int squaredDistance(const GifColorType& a, const GifColorType& b)
{
    const int dr = a.Red - b.Red, dg = a.Green - b.Green, db = a.Blue - b.Blue;
    return dr * dr + dg * dg + db * db;
}

// Squared RGB distance of two RGBA8888 pixels.
inline int squaredRgbDistance(uint32_t a, uint32_t b)
{
    // The byte order is the same for both pixels, so the three colour bytes can be
    // compared without knowing which is which.
    const int d0 = int(a & 0xFF) - int(b & 0xFF);
    const int d1 = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int d2 = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// Maps every pixel of `rgba` to the screen palette when each opaque one lies
// within `maxDistance` (squared) of an entry, but for a few (one in 500) within
// 16 times that, and the mean squared distance of the opaque pixels stays within
// `maxMeanError`; false otherwise.
bool mapToScreenPalette(const QImage& rgba, bool hasTransparent, const ScreenPalette& screen, int maxDistance,
                        double maxMeanError, IndexedFrame& out);

// Mean squared RGB distance of the opaque pixels of `rgba` from the colours the
// indices give them (0 without opaque pixels).
double meanSquaredError(const QImage& rgba, const IndexedFrame& frame);
// The summed squared RGB distance and the opaque pixels it covers, over rows
// [fromRow, toRow).
struct SquaredError {
    double sum = 0;
    qint64 pixels = 0;
};
SquaredError squaredError(const QImage& rgba, const IndexedFrame& frame, int fromRow, int toRow);

// A frame that draws nothing: one transparent pixel.
IndexedFrame emptyFrame();

} // namespace gifcoding
