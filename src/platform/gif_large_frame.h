// SPDX-License-Identifier: GPL-3.0-or-later
// One large frame reduced to a palette with its work spread over every core: what
// a one-picture GIF needs while a recording runs (a 1920×1080 frame each tick).
// The result depends only on the picture, never on how many cores there are.
#pragma once

#include "platform/gif_frame_coding.h"

#include <functional>

namespace gifcoding {

// libimagequant runs its own OpenMP teams; on a thread that already shares the
// cores with others they only add threads (which spin while waiting), so such a
// thread asks for one.
void useOneOpenMpThread();

// Runs work(0) … work(count - 1) on up to one thread per core; returns when all
// have run. Each call must touch only its own part of the output.
void forEachPart(int count, const std::function<void(int)>& work);
// Test seam: the most threads forEachPart uses (0: one per core).
void setMostPartThreadsForTest(int threads);

// As quantize(), spread over the cores: a frame of few enough colours keeps them
// exactly; otherwise the palette is searched on a sample of the pixels and every
// pixel mapped to it (Floyd–Steinberg with `dither`, in bands of rows).
bool quantizeSpread(const QImage& rgba, bool dither, bool hasTransparent, IndexedFrame& out, QString& error,
                    bool reserveSlot = false);

// meanSquaredError() spread over the cores.
double meanSquaredErrorSpread(const QImage& rgba, const IndexedFrame& frame);

}  // namespace gifcoding
