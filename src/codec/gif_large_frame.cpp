// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/gif_large_frame.h"

#include "codec/liq_handles.h"
#include "platform/executor.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <optional>
#include <memory>
#include <vector>

#include <dlfcn.h>

namespace gifcoding {

void useOneOpenMpThread()
{
    using SetThreads = void (*)(int);
    static const auto setThreads = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setThreads)
        setThreads(1);
}

namespace {
std::atomic<int> mostPartThreads{0};
} // namespace

void setMostPartThreadsForTest(int threads)
{
    mostPartThreads = threads;
}

void forEachPart(int count, const std::function<void(int)>& work, bool spread)
{
    if (!spread) {
        for (int part = 0; part < count; ++part)
            work(part);
        return;
    }
    std::atomic<int> next{0};
    const auto run = [&] {
        for (int part = next++; part < count; part = next++)
            work(part);
    };
    int threads = std::min(count, poolWorkers());
    if (mostPartThreads > 0)
        threads = std::min(threads, mostPartThreads.load());
    std::vector<Task<void>> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.push_back(runTask(run));
    // Every helper is waited for before anything is thrown: they use what this call holds.
    // A helper no worker has started yet runs here, and finds the parts all taken.
    std::exception_ptr error;
    try {
        run();
    } catch (...) {
        error = std::current_exception();
    }
    for (Task<void>& t : helpers) {
        try {
            t.get();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

namespace {

// Rows a band of work covers: the frame's rows in parts of this many.
constexpr int kBandRows = 32;
// Pixels the palette search looks at, about: larger frames are sampled on a grid.
constexpr qint64 kSamplePixels = 80000;
// The palette search's speed: the sample stands for the frame, so its finer steps
// would buy little.
constexpr int kSampleSpeed = 6;

int bandCount(int height)
{
    return (height + kBandRows - 1) / kBandRows;
}

// A small set of 0xAABBGGRR colours (never 0), open addressing, with how often
// each was added.
class ColourSet {
public:
    explicit ColourSet(int most)
        : most_(most), slots_(size_t(4) << bitsFor(size_t(most) + 1)), counts_(slots_.size(), 0)
    {
    }
    // False once the set would pass its most.
    bool add(uint32_t c, uint64_t times = 1)
    {
        const size_t slot = slotOf(c);
        if (slots_[slot] != c) {
            if (++count_ > most_)
                return false;
            slots_[slot] = c;
        }
        counts_[slot] += times;
        return true;
    }
    std::vector<uint32_t> colours() const
    {
        std::vector<uint32_t> out;
        for (uint32_t c : slots_)
            if (c != 0)
                out.push_back(c);
        return out;
    }
    std::vector<std::pair<uint32_t, uint64_t>> counted() const
    {
        std::vector<std::pair<uint32_t, uint64_t>> out;
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i] != 0)
                out.emplace_back(slots_[i], counts_[i]);
        return out;
    }

private:
    size_t slotOf(uint32_t c) const
    {
        const size_t mask = slots_.size() - 1;
        size_t slot = (c * 2654435761u) & mask;
        while (slots_[slot] != 0 && slots_[slot] != c)
            slot = (slot + 1) & mask;
        return slot;
    }
    int most_;
    int count_ = 0;
    std::vector<uint32_t> slots_;
    std::vector<uint64_t> counts_;
};

// A pixel as a key of the colour sets: 0 when it is transparent, else its colour
// with full alpha (a frame without transparency counts every pixel as opaque).
uint32_t colourKey(uint32_t px, bool hasTransparent)
{
    return hasTransparent && (px >> 24) == 0 ? 0 : px | 0xFF000000u;
}

// The frame's opaque colours (as colourKey gives them, sorted) with how many pixels
// show each, when there are at most `most`.
std::optional<std::vector<std::pair<uint32_t, uint64_t>>> fewOpaqueColourCounts(const QImage& rgba, bool hasTransparent,
                                                                                int most, bool spread = true)
{
    const int w = rgba.width(), h = rgba.height();
    std::vector<std::vector<std::pair<uint32_t, uint64_t>>> found(size_t(bandCount(h)));
    std::atomic<bool> tooMany{false};
    forEachPart(
        bandCount(h),
        [&](int band) {
            ColourSet set(most);
            for (int y = band * kBandRows; y < std::min(h, (band + 1) * kBandRows) && !tooMany; ++y) {
                const auto* px = reinterpret_cast<const uint32_t*>(rgba.constScanLine(y));
                for (int x = 0; x < w;) {
                    int run = 1;
                    while (x + run < w && px[x + run] == px[x])
                        ++run;
                    if (const uint32_t key = colourKey(px[x], hasTransparent);
                        key != 0 && !set.add(key, uint64_t(run))) {
                        tooMany = true;
                        return;
                    }
                    x += run;
                }
            }
            found[size_t(band)] = set.counted();
        },
        spread);
    if (tooMany)
        return std::nullopt;
    ColourSet all(most);
    for (const auto& colours : found)
        for (const auto& [c, n] : colours)
            if (!all.add(c, n))
                return std::nullopt;
    std::vector<std::pair<uint32_t, uint64_t>> colours = all.counted();
    std::sort(colours.begin(), colours.end());
    return colours;
}

// The frame's opaque colours (as colourKey gives them, sorted), when there are at
// most `most`.
std::optional<std::vector<uint32_t>> fewOpaqueColours(const QImage& rgba, bool hasTransparent, int most,
                                                      bool spread = true)
{
    const std::optional<std::vector<std::pair<uint32_t, uint64_t>>> counted =
        fewOpaqueColourCounts(rgba, hasTransparent, most, spread);
    if (!counted)
        return std::nullopt;
    std::vector<uint32_t> colours;
    colours.reserve(counted->size());
    for (const auto& [c, n] : *counted)
        colours.push_back(c);
    return colours;
}

GifColorType rgbOfPixel(uint32_t px)
{
    const auto* b = reinterpret_cast<const uchar*>(&px);
    return GifColorType{b[0], b[1], b[2]};
}

// Every pixel given its exact entry of `colours` (sorted), transparent ones `transparent`.
void mapExactly(const QImage& rgba, const std::vector<uint32_t>& colours, int transparent, IndexedFrame& out)
{
    const int w = rgba.width(), h = rgba.height();
    forEachPart(bandCount(h), [&](int band) {
        uint32_t last = 0;
        GifPixelType lastIndex = GifPixelType(std::max(transparent, 0));
        bool known = false;
        for (int y = band * kBandRows; y < std::min(h, (band + 1) * kBandRows); ++y) {
            const auto* px = reinterpret_cast<const uint32_t*>(rgba.constScanLine(y));
            GifPixelType* dst = out.indices.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                const uint32_t key = colourKey(px[x], transparent >= 0);
                if (key == 0) {
                    dst[x] = GifPixelType(transparent);
                    continue;
                }
                if (!known || key != last) {
                    last = key;
                    known = true;
                    lastIndex = GifPixelType(std::lower_bound(colours.begin(), colours.end(), last) - colours.begin());
                }
                dst[x] = lastIndex;
            }
        }
    });
}

// The opaque pixels on a grid of `step` pixels each way, about kSamplePixels of
// them, alternate sample rows shifted by half a step (so that thin vertical lines
// are seen); the whole frame when it is small.
std::vector<uint32_t> samplePixels(const QImage& rgba, bool hasTransparent, bool whole = false)
{
    const int w = rgba.width(), h = rgba.height();
    const int step = whole ? 1 : std::max(1, int(std::sqrt(double(qint64(w) * h) / double(kSamplePixels))));
    std::vector<uint32_t> sample;
    sample.reserve(size_t(w / step + 1) * size_t(h / step + 1));
    for (int y = 0, row = 0; y < h; y += step, ++row) {
        const auto* px = reinterpret_cast<const uint32_t*>(rgba.constScanLine(y));
        for (int x = (row & 1) * (step / 2); x < w; x += step)
            if (const uint32_t key = colourKey(px[x], hasTransparent); key != 0)
                sample.push_back(key);
    }
    return sample;
}

} // namespace

// For each cell of a 32×32×32 grid over RGB, the entries that can be nearest to
// some colour in the cell: those whose least distance to the cell is within the
// greatest distance of the entry that is closest at worst. The lists of a coarser
// grid are made first and each fine cell looks only at its coarse cell's list
// (the nearest entry of any colour in it is there; the bound found among them is
// no tighter, so nothing is missed).
class NearestEntry {
public:
    explicit NearestEntry(const std::vector<GifColorType>& palette) : palette_(palette)
    {
        std::vector<uint8_t> all(palette_.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = uint8_t(i);
        // Coarse cells of twice the width, by their first coordinate.
        constexpr int kCoarse = kSide / 2;
        std::vector<std::vector<std::vector<uint8_t>>> coarse(kCoarse);
        forEachPart(kCoarse, [&](int r) {
            for (int g = 0; g < kCoarse; ++g)
                for (int b = 0; b < kCoarse; ++b)
                    coarse[size_t(r)].push_back(candidates(r, g, b, 2 * kWidth, all));
        });
        std::vector<std::vector<uint8_t>> lists(kSide);
        std::vector<std::vector<uint32_t>> starts(kSide);
        forEachPart(kSide, [&](int r) {
            for (int g = 0; g < kSide; ++g)
                for (int b = 0; b < kSide; ++b) {
                    starts[size_t(r)].push_back(uint32_t(lists[size_t(r)].size()));
                    const std::vector<uint8_t> list =
                        candidates(r, g, b, kWidth, coarse[size_t(r / 2)][size_t((g / 2) * kCoarse + b / 2)]);
                    lists[size_t(r)].insert(lists[size_t(r)].end(), list.begin(), list.end());
                }
        });
        for (int r = 0; r < kSide; ++r) {
            const uint32_t base = uint32_t(entries_.size());
            for (uint32_t start : starts[size_t(r)])
                starts_.push_back(base + start);
            entries_.insert(entries_.end(), lists[size_t(r)].begin(), lists[size_t(r)].end());
        }
        starts_.push_back(uint32_t(entries_.size()));
    }
    int operator()(int r, int g, int b) const
    {
        const int cell = ((r >> kShift) << (2 * kBits)) | ((g >> kShift) << kBits) | (b >> kShift);
        const uint8_t* i = entries_.data() + starts_[size_t(cell)];
        const uint8_t* end = entries_.data() + starts_[size_t(cell) + 1];
        int best = *i, bestDistance = INT_MAX;
        for (; i != end; ++i) {
            const GifColorType& e = palette_[*i];
            const int dr = r - e.Red, dg = g - e.Green, db = b - e.Blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = *i;
            }
        }
        return best;
    }

private:
    static constexpr int kBits = 5;
    static constexpr int kSide = 1 << kBits;
    static constexpr int kShift = 8 - kBits;
    static constexpr int kWidth = 1 << kShift;
    // The entries of `from` that can be nearest in the cube of side `width` at
    // cell (r, g, b) of a grid of that width.
    std::vector<uint8_t> candidates(int r, int g, int b, int width, const std::vector<uint8_t>& from) const
    {
        const int lo[3] = {r * width, g * width, b * width};
        int least[256];
        int bound = INT_MAX;
        for (size_t n = 0; n < from.size(); ++n) {
            const GifColorType& e = palette_[from[n]];
            const int v[3] = {e.Red, e.Green, e.Blue};
            int dl = 0, dm = 0;
            for (int k = 0; k < 3; ++k) {
                const int below = lo[k] - v[k], above = v[k] - (lo[k] + width - 1);
                const int outside = std::max(0, std::max(below, above));
                dl += outside * outside;
                const int far = std::max(-below, -above);
                dm += far * far;
            }
            least[n] = dl;
            bound = std::min(bound, dm);
        }
        std::vector<uint8_t> list;
        for (size_t n = 0; n < from.size(); ++n)
            if (least[n] <= bound)
                list.push_back(from[n]);
        return list;
    }
    const std::vector<GifColorType>& palette_;
    std::vector<uint8_t> entries_;
    std::vector<uint32_t> starts_;
};

PaletteMapper::PaletteMapper(std::vector<GifColorType> palette)
    : palette_(std::move(palette)), nearest_(std::make_unique<NearestEntry>(palette_))
{
}

PaletteMapper::~PaletteMapper() = default;

// Maps each band of rows on its own: the error a band diffuses stays in it, so the
// bands can be done at once and the result does not depend on their order.
void PaletteMapper::map(const QImage& rgba, bool dither, int transparent, IndexedFrame& out, bool spread) const
{
    const std::vector<GifColorType>& palette = palette_;
    const NearestEntry& nearest = *nearest_;
    const int w = rgba.width(), h = rgba.height();
    out.width = w;
    out.height = h;
    out.indices.assign(size_t(w) * size_t(h), 0);
    // Error carried on is held within this much a channel, so that colours the
    // palette cannot reach do not smear.
    constexpr int kMostError = 40;
    // Squared distance to its nearest entry within which a pixel is not dithered.
    constexpr int kCloseEnough = 27;
    // Sixteenths of the error passed on: a little less than all of it keeps the noise
    // down at hardly any cost in banding.
    constexpr int kErrorShare = 12;
    // A pixel that differs from a neighbour by more than this in a channel sits on an
    // edge or in fine texture or noise, whose own detail hides the palette's error:
    // it takes its nearest entry and passes no error on, which there would only add
    // noise (and code longer).
    constexpr int kBusy = 32;
    forEachPart(
        bandCount(h),
        [&](int band) {
            // Errors in sixteenths, for this row and the next, with a pixel of room each side.
            std::vector<int> thisRow(size_t(w + 2) * 3, 0), nextRow(size_t(w + 2) * 3, 0);
            // Colours come back often, dithered or not: the last answers are kept.
            struct Remembered {
                uint32_t key = 0; // colour + 1; 0: nothing
                uint8_t index = 0;
            };
            constexpr int kRememberBits = 12;
            std::vector<Remembered> remembered(size_t(1) << kRememberBits);
            const auto lookUp = [&](int r, int g, int b) {
                const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
                Remembered& seen = remembered[(key * 2654435761u) >> (32 - kRememberBits)];
                if (seen.key != key + 1) {
                    seen.key = key + 1;
                    seen.index = uint8_t(nearest(r, g, b));
                }
                return int(seen.index);
            };
            for (int y = band * kBandRows; y < std::min(h, (band + 1) * kBandRows); ++y) {
                const uchar* src = rgba.constScanLine(y);
                const uchar* above = y > 0 ? rgba.constScanLine(y - 1) : nullptr;
                const uchar* below = y + 1 < h ? rgba.constScanLine(y + 1) : nullptr;
                // Whether the pixel at x differs sharply from a neighbour that shows.
                const auto busy = [&](int x) {
                    const uchar* px = src + 4 * x;
                    const uchar* around[4] = {x > 0 ? px - 4 : nullptr, x + 1 < w ? px + 4 : nullptr,
                                              above ? above + 4 * x : nullptr, below ? below + 4 * x : nullptr};
                    for (const uchar* n : around) {
                        if (!n || n[3] == 0)
                            continue;
                        for (int k = 0; k < 3; ++k)
                            if (std::abs(int(px[k]) - int(n[k])) > kBusy)
                                return true;
                    }
                    return false;
                };
                GifPixelType* dst = out.indices.data() + size_t(y) * size_t(w);
                std::fill(nextRow.begin(), nextRow.end(), 0);
                // Serpentine: odd rows right to left.
                const bool back = dither && (y & 1);
                for (int i = 0; i < w; ++i) {
                    const int x = back ? w - 1 - i : i;
                    const uchar* px = src + 4 * x;
                    if (transparent >= 0 && px[3] == 0) {
                        dst[x] = GifPixelType(transparent);
                        continue;
                    }
                    if (!dither) {
                        dst[x] = GifPixelType(lookUp(px[0], px[1], px[2]));
                        continue;
                    }
                    // A pixel close to an entry takes it and passes no error on: flat areas
                    // stay flat (and code shorter). So does a busy one.
                    const int own = lookUp(px[0], px[1], px[2]);
                    const GifColorType& ownEntry = palette[size_t(own)];
                    const int ownDr = px[0] - ownEntry.Red, ownDg = px[1] - ownEntry.Green,
                              ownDb = px[2] - ownEntry.Blue;
                    if (ownDr * ownDr + ownDg * ownDg + ownDb * ownDb <= kCloseEnough || busy(x)) {
                        dst[x] = GifPixelType(own);
                        continue;
                    }
                    int* e = thisRow.data() + size_t(x + 1) * 3;
                    int want[3];
                    for (int k = 0; k < 3; ++k)
                        want[k] = std::clamp(px[k] + std::clamp((e[k] + 8) >> 4, -kMostError, kMostError), 0, 255);
                    const int index = lookUp(want[0], want[1], want[2]);
                    dst[x] = GifPixelType(index);
                    const GifColorType& got = palette[size_t(index)];
                    const int shown[3] = {got.Red, got.Green, got.Blue};
                    int err[3];
                    for (int k = 0; k < 3; ++k)
                        err[k] = (want[k] - shown[k]) * kErrorShare / 16;
                    const int ahead = back ? -1 : 1;
                    int* here = thisRow.data() + size_t(x + 1) * 3;
                    int* below = nextRow.data() + size_t(x + 1) * 3;
                    for (int k = 0; k < 3; ++k) {
                        here[ahead * 3 + k] += err[k] * 7;
                        below[-ahead * 3 + k] += err[k] * 3;
                        below[k] += err[k] * 5;
                        below[ahead * 3 + k] += err[k];
                    }
                }
                std::swap(thisRow, nextRow);
            }
        },
        spread);
}

std::optional<std::vector<uint32_t>> opaqueColours(const QImage& rgba, bool hasTransparent, int most)
{
    return fewOpaqueColours(rgba, hasTransparent, most, false);
}

std::optional<std::vector<std::pair<uint32_t, uint64_t>>> opaqueColourCounts(const QImage& rgba, bool hasTransparent,
                                                                             int most)
{
    return fewOpaqueColourCounts(rgba, hasTransparent, most, false);
}

bool quantizeSpread(const QImage& rgba, bool dither, bool hasTransparent, IndexedFrame& out, QString& error,
                    bool reserveSlot)
{
    const int w = rgba.width(), h = rgba.height();
    const int opaqueEntries = hasTransparent || reserveSlot ? 255 : 256;
    out.width = w;
    out.height = h;
    out.indices.assign(size_t(w) * size_t(h), 0);
    out.transparentIndex = NO_TRANSPARENT_COLOR;
    out.palette.clear();
    std::vector<GifColorType> palette;
    // The palette search is small next to the mapping, which has every core.
    useOneOpenMpThread();
    if (const std::optional<std::vector<uint32_t>> colours = fewOpaqueColours(rgba, hasTransparent, opaqueEntries)) {
        for (uint32_t c : *colours)
            palette.push_back(rgbOfPixel(c));
        if (palette.empty())
            palette.push_back(GifColorType{0, 0, 0}); // nothing opaque at all
        mapExactly(rgba, *colours, hasTransparent ? int(palette.size()) : NO_TRANSPARENT_COLOR, out);
    } else {
        std::vector<uint32_t> sample = samplePixels(rgba, hasTransparent);
        if (sample.empty())
            sample = samplePixels(rgba, hasTransparent, true); // the opaque pixels all lie between the sampled ones
        LiqAttr attr(liq_attr_create());
        if (!attr || liq_set_max_colors(attr.get(), opaqueEntries) != LIQ_OK
            || liq_set_speed(attr.get(), kSampleSpeed) != LIQ_OK) {
            error = QStringLiteral("libimagequant: cannot set up the palette search");
            return false;
        }
        // The sample as a picture of whole rows, its last row filled from its start.
        const int sampleWidth = int(std::min<size_t>(sample.size(), 4096));
        const int sampleHeight = int((sample.size() + size_t(sampleWidth) - 1) / size_t(sampleWidth));
        std::vector<uint32_t> pixels(size_t(sampleWidth) * size_t(sampleHeight));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = sample[i % sample.size()];
        LiqImage image(liq_image_create_rgba(attr.get(), pixels.data(), sampleWidth, sampleHeight, 0));
        liq_result* raw = nullptr;
        if (!image || liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw) {
            error = QStringLiteral("libimagequant: quantization failed");
            return false;
        }
        LiqResult result(raw);
        const liq_palette* found = liq_get_palette(result.get());
        if (!found || found->count < 1 || found->count > unsigned(opaqueEntries)) {
            error = QStringLiteral("libimagequant: no palette");
            return false;
        }
        for (unsigned i = 0; i < found->count; ++i)
            palette.push_back(GifColorType{found->entries[i].r, found->entries[i].g, found->entries[i].b});
        const PaletteMapper mapper(palette);
        mapper.map(rgba, dither, hasTransparent ? int(palette.size()) : NO_TRANSPARENT_COLOR, out, true);
    }
    out.palette = std::move(palette);
    if (hasTransparent) {
        out.transparentIndex = int(out.palette.size());
        out.palette.push_back(GifColorType{0, 0, 0});
    }
    return true;
}

double meanSquaredErrorSpread(const QImage& rgba, const IndexedFrame& frame)
{
    const int bands = bandCount(frame.height);
    std::vector<SquaredError> parts(static_cast<size_t>(bands));
    // Each band summed on its own and stored once: neighbouring bands' totals share a
    // cache line.
    forEachPart(bands, [&](int band) {
        parts[size_t(band)] =
            squaredError(rgba, frame, band * kBandRows, std::min(frame.height, (band + 1) * kBandRows));
    });
    SquaredError total;
    for (const SquaredError& part : parts) {
        total.sum += part.sum;
        total.pixels += part.pixels;
    }
    return total.pixels ? total.sum / double(total.pixels) : 0.0;
}

} // namespace gifcoding
