// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/gif_frame_times.h"

#include <algorithm>

namespace {

constexpr qint32 kMostHundredths = 65535;

} // namespace

GifFrameTimes::GifFrameTimes(const std::vector<qint32>& delaysMs) : frames_(delaysMs.size())
{
    const qint64 shortestMs = qint64(kShortest) * 10;
    qint64 carryMs = 0;
    int lastWritten = -1; // index of the last frame written so far
    for (size_t i = 0; i < delaysMs.size(); ++i) {
        const qint64 ms = qint64(std::max(0, delaysMs[i])) + carryMs;
        const bool last = i + 1 == delaysMs.size();
        if (ms < shortestMs && !last) {
            carryMs = ms; // merged into the next frame
            continue;
        }
        if (ms >= shortestMs) {
            const qint64 hundredths = ms / 10;
            carryMs = ms - hundredths * 10;
            frames_[i] = {true, qint32(std::min<qint64>(hundredths, kMostHundredths))};
            lastWritten = int(i);
            continue;
        }
        // The last frame, short: it is shown for the shortest delay. Up to 10 ms too
        // long is within the bound; beyond that the frame before it pays a hundredth.
        frames_[i] = {true, kShortest};
        if (ms >= 10 || lastWritten < 0)
            continue;
        Frame& before = frames_[size_t(lastWritten)];
        if (before.hundredths > kShortest)
            before.hundredths -= 1;
        else
            before = {}; // its picture gives way to the last one, which takes its time
    }
}
