// SPDX-License-Identifier: GPL-3.0-or-later
// Which frames go into a GIF and with what delay: none under 2 hundredths, the time of
// those left out carried on, the file as long as the frames within 10 ms.
#include "export/gif_frame_times.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Frames as the plan writes them: hundredths, 0 for one left out.
std::vector<qint32> plan(const std::vector<qint32>& ms)
{
    const GifFrameTimes times(ms);
    std::vector<qint32> out;
    for (int n = 1; n <= times.count(); ++n) {
        EXPECT_EQ(times.written(n), times.hundredths(n) != 0) << "frame " << n;
        out.push_back(times.hundredths(n));
    }
    return out;
}

TEST(GifFrameTimes, ShortFramesGiveWayToTheNextWithTheirTime)
{
    const struct {
        const char* name;
        std::vector<qint32> ms;
        std::vector<qint32> hundredths;
    } cases[] = {
        {"whole hundredths", {1000, 20, 20}, {100, 2, 2}},
        {"remainders carried", {15, 9, 1000}, {0, 2, 100}},
        {"60 a second", {16, 16, 16, 16, 17, 16}, {0, 3, 0, 3, 2, 2}},
        {"0 hundredths between", {0, 0, 500, 0, 300}, {0, 0, 50, 0, 30}},
        {"a 1 ms timer",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 25},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2}},
        {"negative counts as 0", {-40, 30}, {0, 3}},
        {"too long for the field", {700000, 5, 20}, {65535, 0, 2}},
        // The last frame is always shown, for at least 2 hundredths.
        {"last frame 15 ms", {100, 15}, {10, 2}},
        {"last frame 0 ms: the one before gives a hundredth", {100, 0}, {9, 2}},
        {"last frame 0 ms after a short one: it takes its place", {25, 0}, {0, 2}},
        {"last frame 1 ms after a remainder", {108, 1}, {9, 2}},
        {"one frame of 0 ms", {0}, {2}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plan(c.ms), c.hundredths);
    }
}

// Whatever the delays, no frame written is under 2 hundredths, the last is written, and
// the file plays within 10 ms of the frames' time once that is 20 ms or more.
TEST(GifFrameTimes, TheFileKeepsTheRecordedTime)
{
    const std::vector<std::vector<qint32>> clips = {
        std::vector<qint32>(600, 16),         // 60 a second
        std::vector<qint32>(440, 1),          // a 1 ms timer
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},    // 0 hundredths, short end
        {33, 33, 34, 33, 33, 34, 33, 33, 34}, // 30 a second
    };
    std::vector<std::vector<qint32>> all = clips;
    // Irregular ticks: a recording whose timer ran late now and then.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::vector<qint32> ms;
        unsigned x = seed;
        for (int i = 0; i < 50; ++i) {
            x = x * 1103515245u + 12345u;
            ms.push_back(qint32((x >> 16) % 60));
        }
        all.push_back(ms);
    }
    for (const std::vector<qint32>& ms : all) {
        const qint64 total = std::accumulate(ms.begin(), ms.end(), qint64(0));
        const GifFrameTimes times(ms);
        qint64 written = 0;
        for (int n = 1; n <= times.count(); ++n) {
            if (times.written(n)) {
                EXPECT_GE(times.hundredths(n), 2) << "frame " << n;
            }
            written += qint64(times.hundredths(n)) * 10;
        }
        ASSERT_TRUE(times.written(times.count()));
        if (total >= 20) {
            EXPECT_LE(std::abs(written - total), 10) << "frames " << ms.size() << ", " << total << " ms";
        }
    }
}

} // namespace
