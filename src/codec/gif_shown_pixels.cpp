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
// Rows in a band, the part of the frame one core looks at.
constexpr int kBand = 16;

// What may become of a pixel of the frame.
enum Stays : uint8_t { kSends, kClose, kNearlyClose, kSame };

// What the steps below look at: the frame, the screen under it, and the frame's source.
struct ShownPixels {
    const IndexedFrame& frame;
    const std::vector<uint32_t>& shown;
    int screenWidth;
    QPoint origin;
    int transparent;      // the frame's transparent index, one it may have to add
    const QImage* source; // nullptr: none, or not the frame's size
    int slack;
    int nearlySlack;

    // The screen's colours under row `y` of the frame, from its column `x` on.
    const uint32_t* screenRow(int y, int x = 0) const
    {
        return shown.data() + size_t(origin.y() + y) * size_t(screenWidth) + origin.x() + x;
    }
};

// What of a row changes the screen (right < 0: nothing), and how many of its pixels
// were recoded.
struct RowChange {
    int left = INT_MAX, right = -1;
    size_t recoded = 0;
};

// What may stay of row `y` (its indices `row`) in `stays`: kSame where the screen shows
// the frame's own colour, kClose where it is as close to the source as the frame's
// colour or within the slack, kNearlyClose where it is within a little more than the
// slack. True when any pixel is close or nearly close.
bool classifyRow(const ShownPixels& s, const GifPixelType* row, int y, std::vector<Stays>& stays)
{
    const IndexedFrame& frame = s.frame;
    const uint32_t* screenRow = s.screenRow(y);
    const uchar* sourceRow = s.source ? s.source->constScanLine(y) : nullptr;
    bool anyClose = false;
    for (int x = 0; x < frame.width; ++x) {
        const int index = row[x];
        if (index == s.transparent || rgbOf(frame.palette[size_t(index)]) == screenRow[x]) {
            stays[size_t(x)] = kSame;
            continue;
        }
        stays[size_t(x)] = kSends;
        if (!sourceRow || screenRow[x] == kNothingShown)
            continue;
        const uchar* px = sourceRow + 4 * x;
        const GifColorType wanted{px[0], px[1], px[2]};
        const uint32_t shown = screenRow[x];
        const int fromShown = squaredDistance(
            GifColorType{GifByteType(shown >> 16), GifByteType(shown >> 8), GifByteType(shown)}, wanted);
        if (fromShown <= std::max(squaredDistance(frame.palette[size_t(index)], wanted), s.slack))
            stays[size_t(x)] = kClose;
        else if (fromShown <= s.nearlySlack)
            stays[size_t(x)] = kNearlyClose;
        anyClose = anyClose || stays[size_t(x)] != kSends;
    }
    return anyClose;
}

// Lets the nearly close pixels of a run of pixels that stay join it when the run is
// long enough and holds few of them: each of them would break it in two. The others
// are sent.
void joinNearlyClose(std::vector<Stays>& stays, int width)
{
    for (int x = 0; x < width;) {
        int end = x, nearly = 0;
        for (; end < width && stays[size_t(end)] != kSends; ++end)
            nearly += stays[size_t(end)] == kNearlyClose;
        const bool joins = end - x >= kShortestKeptRun && nearly * kMostNearlyInRun <= end - x;
        for (int i = x; i < end; ++i)
            if (stays[size_t(i)] == kNearlyClose)
                stays[size_t(i)] = joins ? kClose : kSends;
        x = std::max(end, x + 1);
    }
}

// Sends the close pixels of runs too short to pay for the error they keep.
void sendShortRuns(std::vector<Stays>& stays, int width)
{
    for (int x = 0; x < width;) {
        int end = x;
        while (end < width && stays[size_t(end)] != kSends)
            ++end;
        if (end - x < kShortestKeptRun)
            for (int i = x; i < end; ++i)
                if (stays[size_t(i)] == kClose)
                    stays[size_t(i)] = kSends;
        x = std::max(end, x + 1);
    }
}

// Recodes the pixels of row `y` that stay: transparent, or the index before them
// where that continues its run; and tells what of the row changes the screen.
RowChange recodeRow(const ShownPixels& s, GifPixelType* row, int y, const std::vector<Stays>& stays)
{
    const IndexedFrame& frame = s.frame;
    const uint32_t* screenRow = s.screenRow(y);
    const int transparent = s.transparent;
    int left = INT_MAX, right = -1;
    size_t recoded = 0;
    for (int x = 0; x < frame.width; ++x) {
        const int index = row[x];
        const int before = x > 0 ? row[x - 1] : -1;
        const bool beforeShowsThis = before >= 0 && before != transparent && size_t(before) < frame.palette.size()
                                     && rgbOf(frame.palette[size_t(before)]) == screenRow[x];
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
    return RowChange{left, right, recoded};
}

// Recodes every row of `kept` (the frame's indices) on its own, bands of rows on
// every core with `spreadRows`; what of each row changes the screen.
std::vector<RowChange> recodeRows(const ShownPixels& s, std::vector<GifPixelType>& kept, bool spreadRows)
{
    const IndexedFrame& frame = s.frame;
    std::vector<RowChange> rows(size_t(frame.height));
    forEachPart((frame.height + kBand - 1) / kBand,
                [&](int band) {
                    std::vector<Stays> stays(size_t(frame.width));
                    for (int y = band * kBand; y < std::min(frame.height, (band + 1) * kBand); ++y) {
                        GifPixelType* row = kept.data() + size_t(y) * size_t(frame.width);
                        // Keeping a colour that is not the frame's costs error and pays only where it
                        // makes a run the coder takes in a few codes; anywhere else the frame's colour
                        // goes out, as the frame's neighbours around it do.
                        if (classifyRow(s, row, y, stays)) {
                            joinNearlyClose(stays, frame.width);
                            sendShortRuns(stays, frame.width);
                        }
                        rows[size_t(y)] = recodeRow(s, row, y, stays);
                    }
                },
                spreadRows);
    return rows;
}

// The rectangle of the rows' changes (one pixel when nothing changes), and the
// pixels recoded in all.
QRect changedRect(const std::vector<RowChange>& rows, int width, size_t& recoded)
{
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = 0; y < int(rows.size()); ++y) {
        const RowChange& r = rows[size_t(y)];
        recoded += r.recoded;
        if (r.right < 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, r.left);
        right = std::max(right, r.right);
    }
    return top < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The part `rect` of `kept` into `cut`, and into `either` per pixel the other index
// that shows the same there: where the screen already shows a pixel's colour,
// transparent and an entry of that colour draw the same, and the coder may take
// whichever continues its string. `either` is left empty when no pixel has another.
void cutWithEither(const ShownPixels& s, const std::vector<GifPixelType>& kept, const QRect& rect, bool spreadRows,
                   std::vector<GifPixelType>& cut, std::vector<GifPixelType>& either)
{
    const IndexedFrame& frame = s.frame;
    const int transparent = s.transparent;
    cut.resize(size_t(rect.width()) * size_t(rect.height()));
    std::vector<std::pair<uint32_t, GifPixelType>> entryOf;
    for (size_t i = 0; i < frame.palette.size() && i < 256; ++i)
        if (int(i) != transparent)
            entryOf.emplace_back(rgbOf(frame.palette[i]), GifPixelType(i));
    std::sort(entryOf.begin(), entryOf.end());
    either.resize(cut.size());
    const int bands = (rect.height() + kBand - 1) / kBand;
    std::vector<uint8_t> eitherInBand(size_t(bands), 0);
    forEachPart(
        bands,
        [&](int band) {
            uint32_t lastColour = kNothingShown; // the last colour looked up, and its entry
            GifPixelType lastEntry = 0;
            bool anyEither = false;
            for (int y = band * kBand; y < std::min(rect.height(), (band + 1) * kBand); ++y) {
                GifPixelType* row = cut.data() + size_t(y) * size_t(rect.width());
                std::copy_n(kept.data() + size_t(rect.top() + y) * size_t(frame.width) + rect.left(), rect.width(),
                            row);
                const uint32_t* screenRow = s.screenRow(rect.top() + y, rect.left());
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
        },
        spreadRows);
    if (std::find(eitherInBand.begin(), eitherInBand.end(), 1) == eitherInBand.end())
        either.clear();
}

} // namespace

void dropShownPixels(IndexedFrame& frame, QPoint& origin, const ShownScreen& screen, const ShownPixelsCheck& check)
{
    const std::vector<uint32_t>& shown = screen.colours;
    const int screenWidth = screen.width;
    const int screenSlot = screen.transparentSlot;
    const QImage* source = check.source;
    const int slack = check.slack;
    size_t wholeBits = check.wholeBits; // measured below when not given
    const bool spread = check.spread;
    int transparent = frame.transparentIndex;
    if (transparent < 0)
        transparent = frame.usesScreenPalette ? screenSlot : int(frame.palette.size());
    if (transparent < 0 || transparent > 255)
        return;
    if (source && (source->width() != frame.width || source->height() != frame.height))
        source = nullptr;
    const ShownPixels s{frame, shown, screenWidth, origin, transparent, source, slack, slack * 3 / 2};
    const bool spreadRows = spread && size_t(frame.width) * size_t(frame.height) >= kSpreadPixels;
    std::vector<GifPixelType> kept = frame.indices;
    size_t recoded = 0;
    const QRect rect = changedRect(recodeRows(s, kept, spreadRows), frame.width, recoded);
    // A few scattered pixels rarely pay for the comparison.
    if (rect.size() == QSize(frame.width, frame.height) && recoded * 100 < kept.size())
        return;
    std::vector<GifPixelType> cut, either;
    cutWithEither(s, kept, rect, spreadRows, cut, either);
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

} // namespace gifcoding
