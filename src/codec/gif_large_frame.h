// SPDX-License-Identifier: GPL-3.0-or-later
// One large frame reduced to a palette with its work spread over every core: what
// a one-picture GIF needs while a recording runs (a 1920×1080 frame each tick).
// The result depends only on the picture, never on how many cores there are.
#pragma once

#include "codec/gif_frame_coding.h"

#include <functional>
#include <memory>
#include <optional>

namespace gifcoding {

// libimagequant runs its own OpenMP teams; on a thread that already shares the
// cores with others they only add threads (which spin while waiting), so such a
// thread asks for one.
void useOneOpenMpThread();

// Runs work(0) … work(count - 1) on the calling thread and up to one pool worker per
// core (in order on the calling thread when not `spread`); returns when all have run,
// then rethrows the first exception one threw. Each call must touch only its own part
// of the output.
void forEachPart(int count, const std::function<void(int)>& work, bool spread = true);
// Test seam: the most threads forEachPart uses (0: one per core).
void setMostPartThreadsForTest(int threads);

// As quantize(), spread over the cores: a frame of few enough colours keeps them
// exactly; otherwise the palette is searched on a sample of the pixels and every
// pixel mapped to it (Floyd–Steinberg with `dither`, in bands of rows).
bool quantizeSpread(const QImage& rgba, bool dither, bool hasTransparent, IndexedFrame& out, QString& error,
                    bool reserveSlot = false);

class NearestEntry;

// A palette made ready for mapping pixels to it: the nearest entry of any colour is
// found among a few candidates.
class PaletteMapper {
public:
    explicit PaletteMapper(std::vector<GifColorType> palette);
    ~PaletteMapper();
    PaletteMapper(const PaletteMapper&) = delete;
    PaletteMapper& operator=(const PaletteMapper&) = delete;
    // Every pixel of `rgba` (RGBA8888) given its nearest entry, with Floyd–Steinberg
    // when `dither` (three quarters of the error passed on, none from pixels within a
    // small distance of an entry or differing sharply from a neighbour, each band of
    // 32 rows on its own); pixels with alpha 0 get `transparent` when it is an index.
    // With `spread` the bands run on every core; the indices are the same either way.
    void map(const QImage& rgba, bool dither, int transparent, IndexedFrame& out, bool spread) const;

private:
    std::vector<GifColorType> palette_;
    std::unique_ptr<NearestEntry> nearest_;
};

// The frame's opaque colours as RGBA8888 pixels with full alpha (sorted), when there
// are at most `most`; a frame without transparency counts every pixel as opaque.
// On the calling thread.
std::optional<std::vector<uint32_t>> opaqueColours(const QImage& rgba, bool hasTransparent, int most);
// The same with how many pixels show each colour.
std::optional<std::vector<std::pair<uint32_t, uint64_t>>> opaqueColourCounts(const QImage& rgba, bool hasTransparent,
                                                                             int most);

// meanSquaredError() spread over the cores.
double meanSquaredErrorSpread(const QImage& rgba, const IndexedFrame& frame);

} // namespace gifcoding
