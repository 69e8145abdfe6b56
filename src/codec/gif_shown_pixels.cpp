// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/gif_shown_pixels.h"

#include "codec/gif_large_frame.h"
#include "codec/gif_lzw.h"

#include <QRect>

#include <algorithm>
#include <climits>

namespace gifcoding {

namespace {

// A kept pixel whose colour is only close to the frame's must be part of a run at
// least this long of pixels that stay, or it is sent: a short run breaks the coder's
// strings about as often as the new colours would, and its error buys nothing.
constexpr int kShortestKeptRun = 16;
// Of such a run, at most one pixel in this many may be only nearly close (within
// one and a half times the slack).
constexpr int kMostNearlyInRun = 8;
// Frames of at least this many pixels have their rows looked at on every core.
constexpr size_t kSpreadPixels = 64 * 1024;

}  // namespace

void dropShownPixels(IndexedFrame& frame, QPoint& origin, const std::vector<uint32_t>& shown, int screenWidth,
                     int screenSlot, const QImage* source, int slack, size_t wholeBits, bool spread)
{
    int transparent = frame.transparentIndex;
    if (transparent < 0)
        transparent = frame.usesScreenPalette ? screenSlot : int(frame.palette.size());
    if (transparent < 0 || transparent > 255)
        return;
    std::vector<GifPixelType> kept = frame.indices;
    if (source && (source->width() != frame.width || source->height() != frame.height))
        source = nullptr;
    enum Stays : uint8_t { kSends, kClose, kNearlyClose, kSame };
    const int nearlySlack = slack * 3 / 2;
    // Each row is looked at on its own: bands of rows go to every core.
    struct Row {
        int left = INT_MAX, right = -1;  // what changes the screen (right < 0: nothing)
        size_t recoded = 0;
    };
    std::vector<Row> rows(size_t(frame.height));
    constexpr int kBand = 16;
    const bool spreadRows = spread && size_t(frame.width) * size_t(frame.height) >= kSpreadPixels;
    forEachPart((frame.height + kBand - 1) / kBand, [&](int band) {
        std::vector<Stays> stays(size_t(frame.width));
        for (int y = band * kBand; y < std::min(frame.height, (band + 1) * kBand); ++y) {
            int left = INT_MAX, right = -1;
            size_t recoded = 0;
            const uint32_t* screenRow = shown.data() + size_t(origin.y() + y) * size_t(screenWidth) + origin.x();
            GifPixelType* row = kept.data() + size_t(y) * size_t(frame.width);
            const uchar* sourceRow = source ? source->constScanLine(y) : nullptr;
            // What may stay: kSame where the screen shows the frame's own colour, kClose
            // where it is as close to the source as the frame's colour or within the
            // slack, kNearlyClose where it is within a little more than the slack.
            // Keeping a colour that is not the frame's costs error and pays only where it
            // makes a run the coder takes in a few codes; anywhere else the frame's colour
            // goes out, as the frame's neighbours around it do. A run may take in a few
            // nearly close pixels: each of them would break it in two.
            bool anyClose = false;
            for (int x = 0; x < frame.width; ++x) {
                const int index = row[x];
                if (index == transparent || rgbOf(frame.palette[size_t(index)]) == screenRow[x]) {
                    stays[size_t(x)] = kSame;
                    continue;
                }
                stays[size_t(x)] = kSends;
                if (!sourceRow || screenRow[x] == kNothingShown)
                    continue;
                const uchar* px = sourceRow + 4 * x;
                const GifColorType wanted{px[0], px[1], px[2]};
                const uint32_t s = screenRow[x];
                const int fromShown =
                    squaredDistance(GifColorType{GifByteType(s >> 16), GifByteType(s >> 8), GifByteType(s)}, wanted);
                if (fromShown <= std::max(squaredDistance(frame.palette[size_t(index)], wanted), slack))
                    stays[size_t(x)] = kClose;
                else if (fromShown <= nearlySlack)
                    stays[size_t(x)] = kNearlyClose;
                anyClose = anyClose || stays[size_t(x)] != kSends;
            }
            for (int x = 0; anyClose && x < frame.width;) {
                int end = x, nearly = 0;
                for (; end < frame.width && stays[size_t(end)] != kSends; ++end)
                    nearly += stays[size_t(end)] == kNearlyClose;
                const bool joins = end - x >= kShortestKeptRun && nearly * kMostNearlyInRun <= end - x;
                for (int i = x; i < end; ++i)
                    if (stays[size_t(i)] == kNearlyClose)
                        stays[size_t(i)] = joins ? kClose : kSends;
                x = std::max(end, x + 1);
            }
            for (int x = 0; anyClose && x < frame.width;) {
                int end = x;
                while (end < frame.width && stays[size_t(end)] != kSends)
                    ++end;
                if (end - x < kShortestKeptRun)
                    for (int i = x; i < end; ++i)
                        if (stays[size_t(i)] == kClose)
                            stays[size_t(i)] = kSends;
                x = std::max(end, x + 1);
            }
            for (int x = 0; x < frame.width; ++x) {
                const int index = row[x];
                const int before = x > 0 ? row[x - 1] : -1;
                const bool beforeShowsThis = before >= 0 && before != transparent
                    && size_t(before) < frame.palette.size() && rgbOf(frame.palette[size_t(before)]) == screenRow[x];
                if (index == transparent) {
                    // Already showing what the pixel before draws: continue its run.
                    if (beforeShowsThis) {
                        row[x] = GifPixelType(before);
                        ++recoded;
                    }
                    continue;
                }
                if (stays[size_t(x)] != kSends) {
                    // Any of these show the same; continuing the run before it codes shorter.
                    if (before != index) {
                        row[x] = GifPixelType(beforeShowsThis ? before : transparent);
                        ++recoded;
                    }
                    continue;
                }
                left = std::min(left, x);
                right = std::max(right, x);
            }
            rows[size_t(y)] = Row{left, right, recoded};
        }
    }, spreadRows);
    int top = -1, bottom = -1, left = frame.width, right = -1;
    size_t recoded = 0;
    for (int y = 0; y < frame.height; ++y) {
        const Row& r = rows[size_t(y)];
        recoded += r.recoded;
        if (r.right < 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, r.left);
        right = std::max(right, r.right);
    }
    QRect rect = top < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
    // A few scattered pixels rarely pay for the comparison.
    if (rect.size() == QSize(frame.width, frame.height) && recoded * 100 < kept.size())
        return;
    std::vector<GifPixelType> cut(size_t(rect.width()) * size_t(rect.height()));
    // Where the screen already shows a pixel's colour, transparent and an entry of
    // that colour draw the same: the coder may take whichever continues its string.
    std::vector<std::pair<uint32_t, GifPixelType>> entryOf;
    for (size_t i = 0; i < frame.palette.size() && i < 256; ++i)
        if (int(i) != transparent)
            entryOf.emplace_back(rgbOf(frame.palette[i]), GifPixelType(i));
    std::sort(entryOf.begin(), entryOf.end());
    std::vector<GifPixelType> either(cut.size());
    const int bands = (rect.height() + kBand - 1) / kBand;
    std::vector<uint8_t> eitherInBand(size_t(bands), 0);
    forEachPart(bands, [&](int band) {
        uint32_t lastColour = kNothingShown;  // the last colour looked up, and its entry
        GifPixelType lastEntry = 0;
        bool anyEither = false;
        for (int y = band * kBand; y < std::min(rect.height(), (band + 1) * kBand); ++y) {
            GifPixelType* row = cut.data() + size_t(y) * size_t(rect.width());
            std::copy_n(kept.data() + size_t(rect.top() + y) * size_t(frame.width) + rect.left(), rect.width(), row);
            const uint32_t* screenRow =
                shown.data() + size_t(origin.y() + rect.top() + y) * size_t(screenWidth) + origin.x() + rect.left();
            GifPixelType* other = either.data() + size_t(y) * size_t(rect.width());
            for (int x = 0; x < rect.width(); ++x) {
                other[x] = row[x];
                if (screenRow[x] == kNothingShown)
                    continue;
                if (row[x] != transparent) {
                    if (size_t(row[x]) < frame.palette.size() && rgbOf(frame.palette[row[x]]) == screenRow[x])
                        other[x] = GifPixelType(transparent);
                } else if (screenRow[x] == lastColour) {
                    other[x] = lastEntry;
                } else {
                    const auto at = std::lower_bound(entryOf.begin(), entryOf.end(),
                                                     std::pair<uint32_t, GifPixelType>(screenRow[x], 0));
                    lastColour = screenRow[x];
                    lastEntry =
                        at != entryOf.end() && at->first == screenRow[x] ? at->second : GifPixelType(transparent);
                    other[x] = lastEntry;
                }
                anyEither = anyEither || other[x] != row[x];
            }
        }
        eitherInBand[size_t(band)] = anyEither;
    }, spreadRows);
    const bool anyEither = std::find(eitherInBand.begin(), eitherInBand.end(), 1) != eitherInBand.end();
    if (!anyEither)
        either.clear();
    const size_t colours = std::max(frame.palette.size(), size_t(transparent) + 1);
    if (wholeBits == 0)
        wholeBits = lzwCodeBits(frame.indices, bitsFor(frame.palette.size()));
    if (lzwCodeBits(cut, bitsFor(colours), &either) >= wholeBits)
        return;
    if (size_t(transparent) >= frame.palette.size())
        frame.palette.push_back(GifColorType{0, 0, 0});
    frame.transparentIndex = transparent;
    frame.indices = std::move(cut);
    frame.either = std::move(either);
    frame.width = rect.width();
    frame.height = rect.height();
    origin += rect.topLeft();
}

}  // namespace gifcoding
