// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/gif_frame_coding.h"

#include "codec/liq_handles.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

namespace gifcoding {

namespace {

// A palette made for a whole clip of only a few more colours than a table holds has
// as few entries as keep its error within this many times that of a full table:
// entries that lower the error by less buy fidelity no one sees (the error of such
// palettes is far below a level's step), at the cost of more bytes in every frame.
constexpr double kFewerEntriesError = 1.8;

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

// Lloyd's steps on colours with their pixel counts: each colour to its nearest
// entry, then each entry moved to the mean of its colours. Returns the summed
// squared RGB error; `entry` gets each colour's entry.
double lloydSteps(const std::vector<GifColorType>& rgb, const std::vector<double>& counts, std::vector<GifColorType>& p,
                  std::vector<int>& entry)
{
    entry.assign(rgb.size(), 0);
    double error = 0;
    for (int step = 0; step < 4; ++step) {
        std::vector<std::array<double, 4>> sums(p.size(), {0, 0, 0, 0});
        error = 0;
        for (size_t i = 0; i < rgb.size(); ++i) {
            entry[i] = nearestOther(p, rgb[i], -1);
            const double n = counts[i];
            error += n * squaredDistance(p[size_t(entry[i])], rgb[i]);
            auto& sum = sums[size_t(entry[i])];
            sum[0] += n * rgb[i].Red;
            sum[1] += n * rgb[i].Green;
            sum[2] += n * rgb[i].Blue;
            sum[3] += n;
        }
        if (step == 3)
            break;
        for (size_t k = 0; k < p.size(); ++k)
            if (sums[k][3] > 0)
                p[k] =
                    GifColorType{GifByteType(sums[k][0] / sums[k][3] + 0.5), GifByteType(sums[k][1] / sums[k][3] + 0.5),
                                 GifByteType(sums[k][2] / sums[k][3] + 0.5)};
    }
    return error;
}

// Colours with their pixel counts merged, two at a time, the pair whose merge adds
// least error: the clusters when `most` are left, then when one fewer is, down to
// `fewest` (element i has most - i entries).
std::vector<std::vector<GifColorType>> mergedPalettes(const std::vector<GifColorType>& rgb,
                                                      const std::vector<double>& counts, int most, int fewest)
{
    struct Cluster {
        double r, g, b, n;
    };
    std::vector<Cluster> clusters;
    for (size_t i = 0; i < rgb.size(); ++i)
        clusters.push_back({double(rgb[i].Red), double(rgb[i].Green), double(rgb[i].Blue), counts[i]});
    const auto cost = [&](size_t a, size_t b) {
        const Cluster &p = clusters[a], &q = clusters[b];
        const double dr = p.r - q.r, dg = p.g - q.g, db = p.b - q.b;
        return p.n * q.n / (p.n + q.n) * (dr * dr + dg * dg + db * db);
    };
    // Each cluster's cheapest partner after it (the first of equal cost) and that
    // cost: the cheapest pair is then the first a scan of all pairs in order finds.
    std::vector<size_t> partner(clusters.size());
    std::vector<double> partnerCost(clusters.size());
    const auto findPartner = [&](size_t a) {
        partner[a] = a;
        partnerCost[a] = INFINITY;
        for (size_t b = a + 1; b < clusters.size(); ++b)
            if (const double c = cost(a, b); c < partnerCost[a]) {
                partnerCost[a] = c;
                partner[a] = b;
            }
    };
    for (size_t a = 0; a < clusters.size(); ++a)
        findPartner(a);
    const size_t floor = size_t(std::max(fewest, 1));
    std::vector<std::vector<GifColorType>> out;
    while (clusters.size() >= floor) {
        if (clusters.size() <= size_t(most)) {
            std::vector<GifColorType>& p = out.emplace_back();
            for (const Cluster& c : clusters)
                p.push_back(GifColorType{GifByteType(c.r + 0.5), GifByteType(c.g + 0.5), GifByteType(c.b + 0.5)});
        }
        if (clusters.size() <= floor)
            break;
        size_t bestA = 0;
        for (size_t a = 1; a < clusters.size(); ++a)
            if (partnerCost[a] < partnerCost[bestA])
                bestA = a;
        const size_t bestB = partner[bestA], last = clusters.size() - 1;
        Cluster& p = clusters[bestA];
        const Cluster& q = clusters[bestB];
        const double n = p.n + q.n;
        p = {(p.r * p.n + q.r * q.n) / n, (p.g * p.n + q.g * q.n) / n, (p.b * p.n + q.b * q.n) / n, n};
        clusters[bestB] = clusters.back();
        clusters.pop_back();
        partner.pop_back();
        partnerCost.pop_back();
        // Only pairs with bestA, with bestB (now the last cluster) and with the last
        // cluster's old place changed.
        for (size_t a = 0; a < clusters.size(); ++a) {
            if (a == bestA || a == bestB || partner[a] == bestA || partner[a] == bestB || partner[a] == last) {
                findPartner(a);
                continue;
            }
            for (const size_t b : {bestA, bestB})
                if (b > a && b < clusters.size())
                    if (const double c = cost(a, b); c < partnerCost[a] || (c == partnerCost[a] && b < partner[a])) {
                        partnerCost[a] = c;
                        partner[a] = b;
                    }
        }
    }
    return out;
}

// Lloyd's steps on colours with their pixel counts (most frequent first), from
// `palette` (cut to `maxColours`) and, when given, from `merged` (as many entries);
// keeps the start that ends with the smaller summed squared RGB error, which it
// returns. `bestEntry` gets each colour's entry.
double refineOnCounts(const std::vector<GifColorType>& rgb, const std::vector<double>& counts,
                      std::vector<GifColorType>& palette, int maxColours, std::vector<int>& bestEntry,
                      std::vector<GifColorType> merged = {})
{
    std::vector<int> entry;
    palette.resize(std::min(palette.size(), size_t(maxColours)));
    double best = INFINITY;
    if (!palette.empty())
        best = lloydSteps(rgb, counts, palette, entry);
    bestEntry = entry;
    if (const double e = merged.empty() ? INFINITY : lloydSteps(rgb, counts, merged, entry); e < best) {
        best = e;
        palette = std::move(merged);
        bestEntry = entry;
    }
    return best;
}

// For a frame of a few thousand colours at most (antialiased text, a clock's
// hands): the palette refined by Lloyd's steps on the frame's exact colour counts,
// starting from `palette` and, for a few colours more than fit, from merging the
// closest, each colour shown by
// its nearest entry. Fills `out` (indices of opaque pixels, palette) with the
// closer of the two and `errorSum` with its summed squared RGB distance; false
// when the frame has more colours than that (or than `mostColours`) or fits the
// palette anyway.
bool refinedPalette(const QImage& rgba, std::vector<GifColorType> palette, int maxColours, size_t mostColours,
                    IndexedFrame& out, double& errorSum)
{
    constexpr size_t kMostColours = 4096;
    constexpr uint32_t kSlots = 2 * kMostColours;
    struct Slot {
        uint32_t colour = 0; // 0: empty (no opaque pixel is all zero)
        uint32_t count = 0;
    };
    std::vector<Slot> table(kSlots);
    size_t found = 0;
    const int w = rgba.width(), h = rgba.height();
    const auto slotOf = [&](uint32_t c) {
        uint32_t slot = (c * 2654435761u) & (kSlots - 1);
        while (table[slot].colour != 0 && table[slot].colour != c)
            slot = (slot + 1) & (kSlots - 1);
        return slot;
    };
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(rgba.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (px[x] == 0)
                continue; // transparent
            const uint32_t slot = slotOf(px[x]);
            if (table[slot].colour == 0) {
                if (++found > std::min(mostColours, kMostColours))
                    return false;
                table[slot].colour = px[x];
            }
            ++table[slot].count;
        }
    }
    if (found <= size_t(maxColours) || maxColours < 1)
        return false; // the quantizer keeps such frames exact by itself
    std::vector<Slot> colours;
    std::vector<GifColorType> rgb;
    colours.reserve(found);
    for (const Slot& s : table)
        if (s.colour != 0)
            colours.push_back(s);
    std::sort(colours.begin(), colours.end(), [](const Slot& a, const Slot& b) {
        return a.count != b.count ? a.count > b.count : a.colour < b.colour;
    });
    for (const Slot& s : colours) {
        const auto* b = reinterpret_cast<const uchar*>(&s.colour);
        rgb.push_back(GifColorType{b[0], b[1], b[2]});
    }
    std::vector<double> counts;
    counts.reserve(colours.size());
    for (const Slot& s : colours)
        counts.push_back(double(s.count));
    // With few colours to spare, a second start: the closest merged.
    std::vector<GifColorType> merged;
    if (found <= 2 * size_t(maxColours))
        merged = mergedPalettes(rgb, counts, maxColours, maxColours).front();
    std::vector<int> bestEntry;
    const double best = refineOnCounts(rgb, counts, palette, maxColours, bestEntry, std::move(merged));
    std::vector<uint8_t> entryOf(kSlots, 0);
    for (size_t i = 0; i < colours.size(); ++i)
        entryOf[slotOf(colours[i].colour)] = uint8_t(bestEntry[i]);
    out.width = w;
    out.height = h;
    out.indices.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(rgba.constScanLine(y));
        GifPixelType* dst = out.indices.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            if (px[x] != 0)
                dst[x] = entryOf[slotOf(px[x])]; // transparent ones are the caller's
    }
    out.palette = std::move(palette);
    errorSum = best;
    return true;
}

} // namespace

std::vector<GifColorType> paletteForCounts(const std::vector<std::pair<uint32_t, uint64_t>>& counts, int maxColours)
{
    std::vector<std::pair<uint32_t, uint64_t>> sorted = counts;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<GifColorType> rgb;
    std::vector<double> weights;
    for (const auto& [c, n] : sorted) {
        rgb.push_back(GifColorType{GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)});
        weights.push_back(double(n));
    }
    if (maxColours < 1 || rgb.size() > 2 * size_t(maxColours))
        return {};
    if (rgb.size() <= size_t(maxColours))
        return rgb;
    const int fewest = std::max(1, maxColours / 2);
    const std::vector<std::vector<GifColorType>> merged = mergedPalettes(rgb, weights, maxColours, fewest);
    const auto refined = [&](int entries, double& error) {
        std::vector<GifColorType> palette(rgb.begin(), rgb.begin() + entries);
        std::vector<int> unused;
        error = refineOnCounts(rgb, weights, palette, entries, unused, merged[size_t(maxColours - entries)]);
        return palette;
    };
    double full = 0;
    std::vector<GifColorType> best = refined(maxColours, full);
    // Fewest entries whose error stays within kFewerEntriesError of the full table's
    // (the error grows as entries go; the search assumes it does so throughout).
    int lo = fewest, hi = maxColours;
    while (lo < hi) {
        const int entries = (lo + hi) / 2;
        double error = 0;
        std::vector<GifColorType> palette = refined(entries, error);
        if (error <= kFewerEntriesError * full) {
            hi = entries;
            best = std::move(palette);
        } else {
            lo = entries + 1;
        }
    }
    return best;
}

namespace {

// libimagequant's work on one frame: the frame as it reads it (through `rows`) and the
// palette it made.
struct LiqQuantized {
    LiqAttr attr;
    std::vector<void*> rows;
    LiqImage image;
    LiqResult result;
};

// Has libimagequant make a palette of at most `maxColours` entries for `rgba`, to be
// mapped dithered or not.
bool liqQuantize(const QImage& rgba, int maxColours, bool dither, LiqQuantized& liq, QString& error)
{
    const int w = rgba.width(), h = rgba.height();
    liq.attr.reset(liq_attr_create());
    if (!liq.attr) {
        error = QStringLiteral("libimagequant: cannot create attributes");
        return false;
    }
    if (liq_set_max_colors(liq.attr.get(), maxColours) != LIQ_OK) {
        error = QStringLiteral("libimagequant: cannot set the palette size");
        return false;
    }
    liq.rows.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        liq.rows[size_t(y)] = const_cast<uchar*>(rgba.constScanLine(y));
    liq.image.reset(liq_image_create_rgba_rows(liq.attr.get(), liq.rows.data(), w, h, 0));
    if (!liq.image) {
        error = QStringLiteral("libimagequant: cannot take the frame");
        return false;
    }
    liq_result* rawResult = nullptr;
    if (liq_image_quantize(liq.image.get(), liq.attr.get(), &rawResult) != LIQ_OK || !rawResult) {
        error = QStringLiteral("libimagequant: quantization failed");
        return false;
    }
    liq.result.reset(rawResult);
    if (liq_set_dithering_level(liq.result.get(), dither ? 1.0f : 0.0f) != LIQ_OK) {
        error = QStringLiteral("libimagequant: cannot set dithering");
        return false;
    }
    return true;
}

// Maps the frame to libimagequant's palette: `out` gets the indices and the colours,
// `opaqueEntries` the entries that are not transparent and, with `hasTransparent`,
// `transparent` the first that is.
bool liqRemap(const QImage& rgba, const LiqQuantized& liq, bool hasTransparent, IndexedFrame& out,
              std::vector<GifColorType>& opaqueEntries, int& transparent, QString& error)
{
    out.width = rgba.width();
    out.height = rgba.height();
    out.indices.assign(size_t(out.width) * size_t(out.height), 0);
    if (liq_write_remapped_image(liq.result.get(), liq.image.get(), out.indices.data(), out.indices.size()) != LIQ_OK) {
        error = QStringLiteral("libimagequant: remapping failed");
        return false;
    }
    const liq_palette* palette = liq_get_palette(liq.result.get());
    if (!palette || palette->count < 1 || palette->count > 256) {
        error = QStringLiteral("libimagequant: no palette");
        return false;
    }
    out.palette.clear();
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        out.palette.push_back(GifColorType{c.r, c.g, c.b});
        if (hasTransparent && transparent < 0 && c.a == 0)
            transparent = int(i);
    }
    for (unsigned i = 0; i < palette->count; ++i)
        if (palette->entries[i].a != 0)
            opaqueEntries.push_back(out.palette[i]);
    return true;
}

// A frame only a little beyond the palette's size often fares better with its colours
// refined on its exact colour counts: takes those when they show it closer (true then).
bool refineWhenCloser(const QImage& rgba, const std::vector<GifColorType>& opaqueEntries, int entries, bool dither,
                      IndexedFrame& out)
{
    // Colours shown by their nearest entry are not dithered: with dithering asked
    // for, only frames with few colours to spare, which need none, go that way.
    const size_t mostColours = dither ? 2 * size_t(entries) : SIZE_MAX;
    IndexedFrame refined;
    double refinedError = 0;
    if (!refinedPalette(rgba, opaqueEntries, entries, mostColours, refined, refinedError))
        return false;
    out.transparentIndex = NO_TRANSPARENT_COLOR;
    const int w = out.width;
    double quantizedError = 0;
    for (int y = 0; y < out.height; ++y) {
        const uchar* px = rgba.constScanLine(y);
        const GifPixelType* row = out.indices.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x, px += 4)
            if (px[3] != 0 && row[x] < out.palette.size())
                quantizedError += squaredDistance(out.palette[row[x]], GifColorType{px[0], px[1], px[2]});
    }
    if (!(refinedError < quantizedError))
        return false;
    out.indices = std::move(refined.indices);
    out.palette = std::move(refined.palette);
    return true;
}

// Transparency is all-or-nothing: every pixel of alpha 0 gets the `transparent` entry
// (added when there is none), every opaque pixel that had it the nearest other entry.
void settleTransparency(const QImage& rgba, int transparent, IndexedFrame& out)
{
    if (transparent < 0) {
        transparent = int(out.palette.size());
        out.palette.push_back(GifColorType{0, 0, 0});
    }
    out.transparentIndex = transparent;
    const int w = out.width;
    for (int y = 0; y < out.height; ++y) {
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
}

} // namespace

bool quantize(const QImage& rgba, bool dither, bool hasTransparent, IndexedFrame& out, QString& error, bool reserveSlot)
{
    // Keep one slot free so a transparent entry can always be added.
    const int maxColours = hasTransparent || reserveSlot ? 255 : 256;
    LiqQuantized liq;
    std::vector<GifColorType> opaqueEntries;
    int transparent = NO_TRANSPARENT_COLOR;
    if (!liqQuantize(rgba, maxColours, dither, liq, error)
        || !liqRemap(rgba, liq, hasTransparent, out, opaqueEntries, transparent, error))
        return false;
    if (refineWhenCloser(rgba, opaqueEntries, hasTransparent ? maxColours - 1 : maxColours, dither, out))
        transparent = NO_TRANSPARENT_COLOR;
    if (hasTransparent)
        settleTransparency(rgba, transparent, out);
    return true;
}

bool fewColours(const QImage& image, int limit)
{
    constexpr uint32_t kEmpty = 0; // no opaque pixel is all zero
    std::array<uint32_t, 1024> table{};
    int found = 0;
    bool transparentSeen = false; // all-zero pixels count once, as one colour
    for (int y = 0; y < image.height(); ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t c = px[x];
            if (c == kEmpty) {
                if (!transparentSeen && ++found > limit)
                    return false;
                transparentSeen = true;
                continue;
            }
            uint32_t slot = (c * 2654435761u) >> 22;
            while (table[slot] != kEmpty && table[slot] != c)
                slot = (slot + 1) & 1023;
            if (table[slot] == kEmpty) {
                if (++found > limit)
                    return false;
                table[slot] = c;
            }
        }
    }
    return true;
}

bool mapToScreenPalette(const QImage& rgba, bool hasTransparent, const ScreenPalette& screen, int maxDistance,
                        double maxMeanError, IndexedFrame& out)
{
    if (hasTransparent && screen.transparentIndex < 0)
        return false;
    constexpr int kCacheSize = 4096;
    std::array<uint32_t, kCacheSize> keys{}; // 0: empty (no opaque pixel is all zero)
    std::array<int, kCacheSize> values{};
    std::array<int, kCacheSize> distances{};
    const int w = rgba.width(), h = rgba.height();
    out.indices.assign(size_t(w) * size_t(h), 0);
    qint64 farBudget = qint64(w) * h / 500;
    double errorSum = 0;
    qint64 opaque = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* px = rgba.constScanLine(y);
        GifPixelType* dst = out.indices.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x, px += 4) {
            if (px[3] == 0) {
                dst[x] = GifPixelType(screen.transparentIndex);
                continue;
            }
            uint32_t key;
            std::memcpy(&key, px, 4);
            const uint32_t slot = (key * 2654435761u) >> 20;
            if (keys[slot] != key) {
                const GifColorType colour{px[0], px[1], px[2]};
                const int best = nearestOther(screen.colours, colour, screen.transparentIndex);
                const int distance = best < 0 ? INT_MAX : squaredDistance(screen.colours[size_t(best)], colour);
                if (distance > maxDistance) {
                    // A few colours somewhat further away are let through; they cost
                    // less than a colour table of the frame's own.
                    if (distance > 16 * maxDistance || --farBudget < 0) {
                        return false;
                    }
                    dst[x] = GifPixelType(best);
                    errorSum += distance;
                    ++opaque;
                    continue;
                }
                keys[slot] = key;
                values[slot] = best;
                distances[slot] = distance;
            }
            dst[x] = GifPixelType(values[slot]);
            errorSum += distances[slot];
            ++opaque;
        }
    }
    if (opaque > 0 && errorSum > maxMeanError * double(opaque))
        return false;
    out.width = w;
    out.height = h;
    out.palette = screen.colours;
    out.transparentIndex = hasTransparent ? screen.transparentIndex : NO_TRANSPARENT_COLOR;
    out.usesScreenPalette = true;
    return true;
}

SquaredError squaredError(const QImage& rgba, const IndexedFrame& frame, int fromRow, int toRow)
{
    qint64 sum = 0, opaque = 0;
    const int w = frame.width;
    const size_t entries = frame.palette.size();
    for (int y = fromRow; y < toRow; ++y) {
        const uchar* px = rgba.constScanLine(y);
        const GifPixelType* row = frame.indices.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x, px += 4) {
            if (px[3] == 0 || row[x] >= entries)
                continue;
            sum += squaredDistance(frame.palette[row[x]], GifColorType{px[0], px[1], px[2]});
            ++opaque;
        }
    }
    return SquaredError{double(sum), opaque};
}

double meanSquaredError(const QImage& rgba, const IndexedFrame& frame)
{
    const SquaredError e = squaredError(rgba, frame, 0, frame.height);
    return e.pixels ? e.sum / double(e.pixels) : 0.0;
}

int bitsFor(size_t colours)
{
    int bits = 1;
    while ((size_t(1) << bits) < colours)
        ++bits;
    return bits;
}

IndexedFrame emptyFrame()
{
    IndexedFrame out;
    out.width = out.height = 1;
    out.indices = {0};
    out.palette = {GifColorType{0, 0, 0}};
    out.transparentIndex = 0;
    out.drawsNothing = true;
    return out;
}

} // namespace gifcoding
