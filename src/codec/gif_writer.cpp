// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/gif_writer.h"

#include "codec/liq_handles.h"

#include "codec/gif_frame_coding.h"
#include "codec/gif_large_frame.h"
#include "codec/gif_lzw.h"
#include "codec/gif_shown_pixels.h"
#include "platform/canvas.h"
#include "platform/executor.h"
#include "platform/log.h"

#include <QIODevice>

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace gifcoding;

namespace {

constexpr int kMaxGifSide = 65535;

int writeToSink(GifFileType* gif, const GifByteType* data, int length)
{
    auto* sink = static_cast<GifWriter::Sink*>(gif->UserData);
    if (length <= 0 || sink->discard)
        return std::max(length, 0);
    if (sink->failed)
        return 0;
    // A write the system cut short is followed by one that says why, so that the device
    // tells the reason (a file device takes short writes without an error).
    int done = 0;
    while (done < length) {
        const qint64 written = sink->device->write(reinterpret_cast<const char*>(data) + done, length - done);
        if (written <= 0) {
            sink->failed = true;
            return done;
        }
        done += int(written);
    }
    return length;
}

// A clip gets one palette only when most of its frames have more colours than
// this: frames only a little beyond a palette (antialiased text) fare far better
// with palettes refined on their own colours.
constexpr int kOwnPaletteColours = 2 * 255;

// A colour as the colour sets hold it (RGBA8888 in memory) as an opaque QRgb.
QRgb qRgbOfKey(uint32_t px)
{
    const auto* b = reinterpret_cast<const uchar*>(&px);
    return qRgb(b[0], b[1], b[2]);
}

// A palette made beforehand as the screen's table, its transparent entry first: a
// frame that draws only in the first few colours, and leaves the rest as it is,
// then needs indices of only a few bits.
std::shared_ptr<const ScreenPalette> screenPaletteOf(const std::vector<QRgb>& colours)
{
    auto screen = std::make_shared<ScreenPalette>();
    screen->transparentIndex = 0;
    screen->colours.push_back(GifColorType{0, 0, 0});
    for (QRgb c : colours)
        screen->colours.push_back(GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
    return screen;
}

struct MapDeleter {
    void operator()(ColorMapObject* p) const { GifFreeMapObject(p); }
};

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

// The frame as the board shows it: drawn over the background, which fills the
// screen where the frame does not reach, and cropped to the screen. RGBA, opaque.
QImage frameOverBackground(const QImage& frame, QSize screen, QRgb background)
{
    if (frame.size() == screen && !frame.hasAlphaChannel())
        return frame.convertToFormat(QImage::Format_RGBA8888);
    const QImage source = frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QImage shown(screen, QImage::Format_ARGB32);
    if (source.isNull() || shown.isNull())
        return {};
    shown.fill(background | 0xFF000000u);
    const int w = std::min(source.width(), screen.width());
    const int h = std::min(source.height(), screen.height());
    for (int y = 0; y < h; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(shown.scanLine(y));
        if (source.format() == QImage::Format_RGB32) {
            std::memcpy(to, from, size_t(w) * 4);
            continue;
        }
        for (int x = 0; x < w; ++x)
            to[x] = blendOver(from[x], to[x]);
    }
    return std::move(shown).convertToFormat(QImage::Format_RGBA8888);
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

} // namespace

// A frame as it goes into the file, but for its pixels' LZW code: the graphic control
// block, the image descriptor and the frame's own colour table (when it has one), then
// the indices (and the second index each pixel may be stored by) in storage order.
struct GifWriter::FrameBytes {
    std::vector<uint8_t> head;
    std::vector<GifPixelType> stream;
    std::vector<GifPixelType> either;
};

namespace {

// The bytes of a frame but for its pixels' code. The control block, the image
// descriptor, its colour table and the pixels go out directly: giflib knows only one way
// to code pixels, this writer chooses its code size and when to start a new code table.
GifWriter::FrameBytes frameLayout(const IndexedFrame& indexed, QPoint origin, int delay, bool interlace)
{
    int bits = 1;
    while ((1 << bits) < int(indexed.palette.size()))
        ++bits;
    std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
    std::copy(indexed.palette.begin(), indexed.palette.end(), colours.begin());
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = indexed.transparentIndex;
    GifByteType extension[4];
    const size_t extensionLength = EGifGCBToExtension(&control, extension);

    GifWriter::FrameBytes out;
    std::vector<uint8_t>& head = out.head;
    head = {0x21, GRAPHICS_EXT_FUNC_CODE, uint8_t(extensionLength)};
    head.insert(head.end(), extension, extension + extensionLength);
    head.insert(head.end(), {0x00, 0x2C});
    const auto putWord = [&](int v) {
        head.push_back(uint8_t(v & 0xFF));
        head.push_back(uint8_t((v >> 8) & 0xFF));
    };
    putWord(origin.x());
    putWord(origin.y());
    putWord(indexed.width);
    putWord(indexed.height);
    head.push_back(uint8_t((indexed.usesScreenPalette ? 0 : 0x80 | (bits - 1)) | (interlace ? 0x40 : 0)));
    if (!indexed.usesScreenPalette)
        for (const GifColorType& c : colours)
            head.insert(head.end(), {c.Red, c.Green, c.Blue});
    out.stream.reserve(indexed.indices.size());
    const bool hasEither = indexed.either.size() == indexed.indices.size();
    if (hasEither)
        out.either.reserve(indexed.indices.size());
    for (int y : rowOrder(indexed.height, interlace)) {
        const size_t from = size_t(y) * size_t(indexed.width);
        out.stream.insert(out.stream.end(), indexed.indices.begin() + qsizetype(from),
                          indexed.indices.begin() + qsizetype(from + size_t(indexed.width)));
        if (hasEither)
            out.either.insert(out.either.end(), indexed.either.begin() + qsizetype(from),
                              indexed.either.begin() + qsizetype(from + size_t(indexed.width)));
    }
    return out;
}

// The whole frame: its head followed by its pixels' code, in the narrowest code size.
std::vector<uint8_t> codedFrame(GifWriter::FrameBytes frame, bool spread)
{
    const int codeSize = narrowestCodeSize(frame.stream, frame.either);
    const std::vector<uint8_t> pixels = (spread ? lzwEncodeSpread : lzwEncode)(frame.stream, codeSize, &frame.either);
    frame.head.insert(frame.head.end(), pixels.begin(), pixels.end());
    return std::move(frame.head);
}

} // namespace

struct GifWriter::Job {
    QImage current; // RGBA8888, the part of the frame to store; null for an unchanged frame
    QPoint origin;  // where that part goes on the screen
    bool hasTransparent = false;
    bool dither = true;
    bool spread = false;
    int delay = 0;
    bool onWorker = false;
    // The first frame: its palette becomes the screen's.
    std::shared_ptr<std::promise<std::shared_ptr<const ScreenPalette>>> makesScreenPalette;
    // Given (GifOptions::screenPalette), the first frame takes that palette, made
    // beforehand for the clip, instead of making one of its own.
    std::shared_ptr<const ScreenPalette> givenScreenPalette;
    // Later frames: the screen's palette once the first frame has it (null: none), and
    // how far a colour may be from an entry for the frame to use it.
    std::shared_future<std::shared_ptr<const ScreenPalette>> screenPalette;
    int nearDistance = 0;
    // The screen's palette was made for the whole clip: frames of many colours are
    // mapped to it with this.
    std::shared_ptr<const PaletteMapper> clipMapper;
    // With a palette for the whole clip: the whole frame has at most 256 colours,
    // which it keeps exactly.
    bool exactColours = false;
    // Later frames may be cut down to what changes on screen: the whole frame's
    // code length is measured here, off the writing thread.
    bool measureWhole = false;
};

struct GifWriter::Encoded {
    QPoint origin;
    IndexedFrame indexed;
    QImage source;                                      // the pixels the indices stand for (RGBA8888)
    std::shared_ptr<const ScreenPalette> screenPalette; // the first frame's, for the header
    int delay = 0;
    // When Job::measureWhole: the indices' code length and the mean squared error
    // of what they show (else 0 and -1).
    size_t wholeBits = 0;
    double meanError = -1;
    QString error;
};

namespace {

GifWriter::Encoded mapFrame(const GifWriter::Job& job)
{
    GifWriter::Encoded out;
    out.delay = job.delay;
    if (job.current.isNull()) {
        out.indexed = emptyFrame();
        return out;
    }
    out.origin = job.origin;
    out.source = job.current;
    if (job.makesScreenPalette && job.givenScreenPalette) {
        auto screen = std::make_shared<ScreenPalette>(*job.givenScreenPalette);
        mapToScreenPalette(job.current, job.hasTransparent, *screen, INT_MAX, INFINITY, out.indexed);
        screen->meanError = (job.spread ? meanSquaredErrorSpread : meanSquaredError)(job.current, out.indexed);
        out.screenPalette = screen;
        job.makesScreenPalette->set_value(screen);
        return out;
    }
    if (job.makesScreenPalette) {
        // Whatever happens, the frames waiting for this palette are told. A frame of
        // exactly 256 colours keeps them all and makes no screen palette.
        std::shared_ptr<const ScreenPalette> shared;
        const bool reserve = job.hasTransparent || !fewColours(job.current, 256) || fewColours(job.current, 255);
        if ((job.spread ? quantizeSpread : quantize)(job.current, job.dither, job.hasTransparent, out.indexed,
                                                     out.error, reserve)
            && !job.hasTransparent && out.indexed.palette.size() < 256) {
            auto screen = std::make_shared<ScreenPalette>();
            screen->colours = out.indexed.palette;
            screen->transparentIndex = int(screen->colours.size());
            screen->colours.push_back(GifColorType{0, 0, 0});
            screen->meanError = (job.spread ? meanSquaredErrorSpread : meanSquaredError)(job.current, out.indexed);
            out.indexed.palette = screen->colours;
            out.indexed.usesScreenPalette = true;
            shared = screen;
        }
        out.screenPalette = shared;
        job.makesScreenPalette->set_value(shared);
        return out;
    }
    if (job.clipMapper) {
        const std::shared_ptr<const ScreenPalette> screen = job.screenPalette.get();
        if (!job.exactColours) {
            // The mapper knows the opaque entries alone, which follow the transparent one.
            constexpr int kNoEntry = 255; // the mapper has at most 255 entries
            job.clipMapper->map(job.current, job.dither, job.hasTransparent ? kNoEntry : NO_TRANSPARENT_COLOR,
                                out.indexed, false);
            const int slot = screen->transparentIndex;
            for (GifPixelType& index : out.indexed.indices)
                index = index == kNoEntry ? GifPixelType(slot) : GifPixelType(index + (index >= slot));
            out.indexed.palette = screen->colours;
            out.indexed.transparentIndex = job.hasTransparent ? screen->transparentIndex : NO_TRANSPARENT_COLOR;
            out.indexed.usesScreenPalette = true;
            return out;
        }
        // Few colours stay exact: in the screen's palette when it holds them all.
        if (mapToScreenPalette(job.current, job.hasTransparent, *screen, 0, 0.0, out.indexed))
            return out;
        quantize(job.current, job.dither, job.hasTransparent, out.indexed, out.error);
        return out;
    }
    if (job.screenPalette.valid()) {
        const std::shared_ptr<const ScreenPalette> screen = job.screenPalette.get();
        // The screen's palette serves while it stays about as close as it was to the
        // first frame; a palette drifting away would leave every later frame worse.
        const double meanErrorBound = screen ? std::max(1.5 * screen->meanError, 0.5) : 0.0;
        if (screen
            && mapToScreenPalette(job.current, job.hasTransparent, *screen, job.nearDistance, meanErrorBound,
                                  out.indexed))
            return out;
    }
    (job.spread ? quantizeSpread : quantize)(job.current, job.dither, job.hasTransparent, out.indexed, out.error,
                                             false);
    return out;
}

GifWriter::Encoded encodeFrame(const GifWriter::Job& job)
{
    if (job.onWorker)
        useOneOpenMpThread();
    GifWriter::Encoded out = mapFrame(job);
    if (job.measureWhole && out.error.isEmpty() && !out.indexed.drawsNothing) {
        out.wholeBits = lzwCodeBits(out.indexed.indices, bitsFor(out.indexed.palette.size()));
        out.meanError = (job.spread ? meanSquaredErrorSpread : meanSquaredError)(out.source, out.indexed);
    }
    return out;
}

} // namespace

// The frames being worked on, as tasks of the executor's pool. Frames are quantized in
// the order they come and the first frame's task makes the screen's palette that later
// frames' tasks wait for: the pool starts its tasks in the order they are given, so the
// first frame is always under way before a frame that waits for it.
struct GifWriter::Pipeline {
    std::deque<Task<Encoded>> inFlight;
    // Frames decided on, their bytes being coded; written out in order.
    std::deque<Task<std::vector<uint8_t>>> coding;
    size_t limit = 1;
    // What the screen shows, in the frames' own colours: each pixel as it was in the
    // frame that last stored it. Null when the next frame must be stored whole.
    QImage reference;
    // What the screen shows after the frames written so far, as 0x00RRGGBB per pixel
    // (kNothingShown where no frame has drawn yet).
    std::vector<uint32_t> shownColours;
    // The frame written last, not yet in shownColours: it goes in when another frame
    // comes, so that a picture of one frame never pays for it.
    std::optional<std::pair<IndexedFrame, QPoint>> notYetShown;
    int screenTransparent = NO_TRANSPARENT_COLOR;
    std::vector<GifColorType> screenColours;
    bool first = true; // no frame queued yet
    // The whole clip's palette (GifOptions::clipPalette), the screen's from the start.
    std::shared_ptr<const ScreenPalette> clip;
    std::shared_ptr<const PaletteMapper> clipMapper;
    std::shared_ptr<const ScreenPalette> given; // GifOptions::screenPalette
    std::shared_future<std::shared_ptr<const ScreenPalette>> screenPalette;
};

struct GifClipSurvey::State {
    QSize screen;
    GifOptions options;
    // Every opaque colour seen, while there are at most 255.
    std::set<uint32_t> exact;
    bool tooMany = false;
    int frames = 0;
    int manyColourFrames = 0; // frames of more than kOwnPaletteColours colours
    int quantizedFrames = 0;  // frames of more than 255 colours
    // Every opaque colour seen (as opaqueColours() gives them) with its pixel count,
    // while there are at most kOwnPaletteColours and no frame has more.
    std::unordered_map<uint32_t, uint64_t> counts;
    bool countsFull = false;
    // A few more colours in all than a table holds, in frames that mostly need a
    // palette anyway: the clip's palette is then refined on the whole clip's colour
    // counts, and frames use it only while it serves them (GifOptions::screenPalette).
    bool fewInAll() const { return tooMany && !countsFull && counts.size() > 255 && 2 * quantizedFrames > frames; }
    LiqAttr attr{liq_attr_create()};
    LiqHistogram histogram;

    // The colours frames change pixels to, while the first frame has at most 255
    // (every pixel of the first frame, or of one that lets earlier frames show
    // through, counts as changed): for each colour the number of such frames, and
    // each later frame's colours when it has at most 255.
    bool trackingChanges = true;
    QImage previous;
    std::vector<uint32_t> firstColours; // sorted
    std::vector<std::vector<uint32_t>> changedColours;
    size_t changedColoursHeld = 0;
    std::unordered_map<uint32_t, int> framesChangingTo;
    static constexpr size_t kMostChangedColoursHeld = size_t(1) << 22;

    void stopTrackingChanges()
    {
        trackingChanges = false;
        previous = QImage();
        firstColours = {};
        changedColours = {};
        framesChangingTo = {};
    }
    void trackChanges(const QImage& rgba, bool hasTransparent)
    {
        const bool whole = previous.size() != rgba.size() || hasTransparent;
        // The colours found, in a small open table (no colour is 0: alpha is set).
        std::array<uint32_t, 512> seen{};
        size_t found = 0;
        bool tooMany = false;
        for (int y = 0; y < rgba.height() && !tooMany; ++y) {
            const auto* px = reinterpret_cast<const uint32_t*>(rgba.constScanLine(y));
            const auto* old = whole ? nullptr : reinterpret_cast<const uint32_t*>(previous.constScanLine(y));
            if (old && std::memcmp(px, old, size_t(rgba.width()) * 4) == 0)
                continue;
            uint32_t last = 0; // no opaque colour is 0
            for (int x = 0; x < rgba.width(); ++x) {
                if ((old && px[x] == old[x]) || (hasTransparent && (px[x] >> 24) == 0))
                    continue;
                const uint32_t c = px[x] | 0xFF000000u; // as opaqueColours() gives them
                if (c == last)
                    continue;
                last = c;
                uint32_t slot = (c * 2654435761u) >> 23;
                while (seen[slot] != 0 && seen[slot] != c)
                    slot = (slot + 1) & 511;
                if (seen[slot] != 0)
                    continue;
                seen[slot] = c;
                if (++found > 255) {
                    tooMany = true;
                    break;
                }
            }
        }
        previous = hasTransparent ? QImage() : rgba;
        if (tooMany)
            return; // such a frame needs a table of its own anyway
        std::vector<uint32_t> colours;
        colours.reserve(found);
        for (uint32_t c : seen)
            if (c != 0)
                colours.push_back(c);
        std::sort(colours.begin(), colours.end());
        for (uint32_t c : colours)
            ++framesChangingTo[c];
        changedColoursHeld += colours.size();
        if (changedColoursHeld > kMostChangedColoursHeld)
            stopTrackingChanges();
        else if (frames == 1)
            firstColours = std::move(colours);
        else
            changedColours.push_back(std::move(colours));
    }
    // How many frames change pixels to the colour.
    int framesChanging(uint32_t c) const
    {
        const auto at = framesChangingTo.find(c);
        return at == framesChangingTo.end() ? 0 : at->second;
    }
    // The colours, those that frames change to most often first (then those most
    // pixels show): a frame that changes pixels only to a few of them then needs
    // indices of only a few bits.
    std::vector<QRgb> inOrderOfUse(std::vector<uint32_t> colours) const
    {
        const auto pixels = [this](uint32_t c) {
            const auto at = counts.find(c);
            return at == counts.end() ? uint64_t(0) : at->second;
        };
        std::stable_sort(colours.begin(), colours.end(), [&](uint32_t a, uint32_t b) {
            const int fa = framesChanging(a), fb = framesChanging(b);
            return fa != fb ? fa > fb : pixels(a) > pixels(b);
        });
        std::vector<QRgb> out;
        for (uint32_t c : colours)
            out.push_back(qRgbOfKey(c));
        return out;
    }
};

GifClipSurvey::GifClipSurvey(QSize screen, GifOptions options) : state_(std::make_unique<State>())
{
    state_->screen = screen;
    state_->options = std::move(options);
    if (state_->attr) {
        liq_set_max_colors(state_->attr.get(), 255);
        state_->histogram.reset(liq_histogram_create(state_->attr.get()));
    }
}

GifClipSurvey::~GifClipSurvey() = default;

void GifClipSurvey::addFrame(const QImage& frame)
{
    State& s = *state_;
    if (frame.isNull() || s.screen.isEmpty())
        return;
    bool hasTransparent = false;
    const QImage rgba = s.options.background ? frameOverBackground(frame, s.screen, *s.options.background)
                                             : preparedFrame(frame, s.screen, hasTransparent);
    if (rgba.isNull())
        return;
    ++s.frames;
    // While the clip may still have only a few colours, they are counted too.
    std::optional<std::vector<uint32_t>> colours;
    if (s.countsFull) {
        colours = opaqueColours(rgba, hasTransparent, kOwnPaletteColours);
    } else if (const auto counted = opaqueColourCounts(rgba, hasTransparent, kOwnPaletteColours)) {
        colours.emplace();
        for (const auto& [c, n] : *counted) {
            colours->push_back(c);
            s.counts[c] += n;
        }
    }
    const bool many = !colours;
    if (many)
        ++s.manyColourFrames;
    if (many || colours->size() > 255)
        ++s.quantizedFrames;
    if (!s.countsFull && (many || s.counts.size() > size_t(kOwnPaletteColours))) {
        s.countsFull = true;
        s.counts.clear();
    }
    if (!s.tooMany) {
        if (colours && colours->size() <= 255)
            s.exact.insert(colours->begin(), colours->end());
        s.tooMany = !colours || colours->size() > 255 || s.exact.size() > 255;
    }
    if (s.trackingChanges) {
        if (s.frames == 1 && (!colours || colours->size() > 255))
            s.stopTrackingChanges();
        else
            s.trackChanges(rgba, hasTransparent);
    }
    // The palette is for the frames of many colours: only they are mapped to it.
    if (!many || !s.histogram)
        return;
    // The palette is searched on what shows (pixels with alpha 0 are left out), the
    // pixels given as one long row: libimagequant then counts colours without first
    // weighing edges and noise, which a histogram for the whole clip does not need.
    std::vector<uint32_t> shown;
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(rgba.constBits());
    qint64 count = qint64(rgba.width()) * rgba.height();
    if (hasTransparent || rgba.bytesPerLine() != qsizetype(rgba.width()) * 4) {
        shown.reserve(size_t(count));
        for (int y = 0; y < rgba.height(); ++y) {
            const auto* px = reinterpret_cast<const uint32_t*>(rgba.constScanLine(y));
            for (int x = 0; x < rgba.width(); ++x)
                if ((px[x] >> 24) != 0)
                    shown.push_back(px[x]);
        }
        pixels = shown.data();
        count = qint64(shown.size());
    }
    if (count == 0 || count > INT_MAX)
        return;
    const LiqImage image(liq_image_create_rgba(s.attr.get(), pixels, int(count), 1, 0));
    if (!image || liq_histogram_add_image(s.histogram.get(), s.attr.get(), image.get()) != LIQ_OK)
        qCWarning(lcFiles) << "GIF palette survey: a frame could not be added";
}

std::vector<QRgb> GifClipSurvey::palette()
{
    State& s = *state_;
    std::vector<QRgb> out;
    if (!s.tooMany)
        return s.inOrderOfUse(std::vector<uint32_t>(s.exact.begin(), s.exact.end()));
    if (s.fewInAll())
        return out;
    if (!s.histogram || 2 * s.manyColourFrames <= s.frames)
        return out;
    useOneOpenMpThread();
    const std::function<bool()>& stop = s.options.stopRequested;
    if (stop)
        liq_attr_set_progress_callback(
            s.attr.get(),
            [](float, void* asked) { return (*static_cast<const std::function<bool()>*>(asked))() ? 0 : 1; },
            const_cast<std::function<bool()>*>(&stop));
    liq_result* raw = nullptr;
    if (liq_histogram_quantize(s.histogram.get(), s.attr.get(), &raw) != LIQ_OK || !raw) {
        if (!stop || !stop())
            qCWarning(lcFiles) << "GIF palette survey: no palette for the clip; frames get palettes of their own";
        return out;
    }
    const LiqResult result(raw);
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; palette && i < palette->count; ++i)
        if (palette->entries[i].a != 0)
            out.push_back(qRgb(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b));
    return out;
}

std::vector<QRgb> GifClipSurvey::screenPalette() const
{
    const State& s = *state_;
    std::vector<QRgb> out;
    if (!s.fewInAll())
        return changesPalette();
    // One made for the first frame alone would serve later frames worse and worse as
    // the counts shift, though the colours stay the same.
    std::vector<std::pair<uint32_t, uint64_t>> counts;
    for (const auto& [px, n] : s.counts)
        counts.emplace_back(uint32_t(qRgbOfKey(px)) & 0xFFFFFFu, n);
    for (const GifColorType& c : paletteForCounts(counts, 255))
        out.push_back(qRgb(c.Red, c.Green, c.Blue));
    return out;
}

std::vector<QRgb> GifClipSurvey::changesPalette() const
{
    // A clip of more colours than a table holds whose frames mostly hold fewer, each
    // kept exactly (a desktop: windows, menus, antialiased text): the first frame's
    // colours with those that most frames after it change pixels to, as many frames
    // as fit, each of them then shown exactly in the screen's table instead of a
    // table of its own.
    const State& s = *state_;
    if (!s.tooMany || !s.trackingChanges || s.firstColours.empty() || 2 * s.quantizedFrames > s.frames)
        return {};
    std::vector<const std::vector<uint32_t>*> frames;
    for (const std::vector<uint32_t>& colours : s.changedColours)
        frames.push_back(&colours);
    std::set<uint32_t> chosen(s.firstColours.begin(), s.firstColours.end());
    const auto newColours = [&chosen](const std::vector<uint32_t>& colours) {
        return size_t(std::count_if(colours.begin(), colours.end(), [&](uint32_t c) { return !chosen.count(c); }));
    };
    // Those that need the fewest colours more first (the rest in order).
    std::vector<std::pair<size_t, size_t>> need;
    for (size_t i = 0; i < frames.size(); ++i)
        need.emplace_back(newColours(*frames[i]), i);
    std::sort(need.begin(), need.end());
    const size_t before = chosen.size();
    for (const auto& [count, i] : need) {
        if (count == 0)
            continue;
        if (chosen.size() + newColours(*frames[i]) > 255)
            continue;
        chosen.insert(frames[i]->begin(), frames[i]->end());
    }
    if (chosen.size() == before)
        return {}; // the first frame's own palette serves as well
    return s.inOrderOfUse(std::vector<uint32_t>(chosen.begin(), chosen.end()));
}

GifWriter::GifWriter(QIODevice* out, QSize screen, GifOptions options)
    : screen_(screen), options_(options), pipeline_(std::make_unique<Pipeline>())
{
    int threads = options.threads;
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    pipeline_->limit = size_t(threads);
    if (!options.clipPalette.empty() && options.clipPalette.size() <= 255) {
        const std::shared_ptr<const ScreenPalette> clip = screenPaletteOf(options.clipPalette);
        // The mapper leaves the transparent entry, the first, to the caller.
        pipeline_->clipMapper = std::make_shared<const PaletteMapper>(
            std::vector<GifColorType>(clip->colours.begin() + 1, clip->colours.end()));
        pipeline_->clip = clip;
        pipeline_->screenTransparent = clip->transparentIndex;
        pipeline_->screenColours = clip->colours;
        std::promise<std::shared_ptr<const ScreenPalette>> ready;
        ready.set_value(clip);
        pipeline_->screenPalette = ready.get_future().share();
    } else if (!options.screenPalette.empty() && options.screenPalette.size() <= 255) {
        pipeline_->given = screenPaletteOf(options.screenPalette);
    }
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
}

bool GifWriter::writeHeader(const Encoded* first)
{
    headerWritten_ = true;
    std::unique_ptr<ColorMapObject, MapDeleter> map;
    const std::shared_ptr<const ScreenPalette> screenPalette = pipeline_->clip ? pipeline_->clip
                                                               : first         ? first->screenPalette
                                                                               : nullptr;
    if (screenPalette) {
        const std::vector<GifColorType>& colours = screenPalette->colours;
        int bits = 1;
        while ((1 << bits) < int(colours.size()))
            ++bits;
        std::vector<GifColorType> padded(size_t(1) << bits, GifColorType{0, 0, 0});
        std::copy(colours.begin(), colours.end(), padded.begin());
        map.reset(GifMakeMapObject(int(padded.size()), padded.data()));
        if (!map)
            return fail(QStringLiteral("giflib: cannot make the colour map"));
    }
    if (EGifPutScreenDesc(gif_, screen_.width(), screen_.height(), 8, 0, map.get()) != GIF_OK)
        return gifFailed("screen descriptor");
    if (options_.loopCount >= 0) {
        const int count = std::min(options_.loopCount, 0xFFFF);
        const GifByteType loop[3] = {1, GifByteType(count & 0xFF), GifByteType(count >> 8)};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK
            || EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK
            || EGifPutExtensionBlock(gif_, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK)
            return gifFailed("loop block");
    }
    if (sink_.failed)
        return fail(QStringLiteral("writing the GIF header failed"));
    return true;
}

GifWriter::~GifWriter()
{
    // Frames still being worked on end on their own: their tasks hold all they use.
    pipeline_.reset();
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
    return fail(
        QStringLiteral("giflib: %1 (%2)").arg(QString::fromUtf8(GifErrorString(gif_->Error)), QLatin1String(step)));
}

bool GifWriter::addFrame(const QImage& frame, int delayCentiseconds)
{
    return addFrame(frame, delayCentiseconds, options_.dither);
}

bool GifWriter::addFrame(const QImage& frame, int delayCentiseconds, bool dither)
{
    if (!error_.isEmpty() || stopSeen())
        return false;
    if (!gif_)
        return fail(QStringLiteral("the GIF is already finished"));
    if (frame.isNull())
        return fail(QStringLiteral("empty frame"));

    Job job;
    job.current = options_.background ? frameOverBackground(frame, screen_, *options_.background)
                                      : preparedFrame(frame, screen_, job.hasTransparent);
    if (job.current.isNull())
        return fail(QStringLiteral("cannot convert the frame"));
    job.dither = dither;
    job.spread = options_.spreadFrameWork;
    if (pipeline_->clip)
        job.exactColours = fewColours(job.current, 256);
    job.delay = std::clamp(delayCentiseconds, 0, 0xFFFF);
    // Changes alone are enough when the frame covers exactly what the one before
    // covered and neither lets earlier pixels show through.
    QImage& shown = pipeline_->reference;
    if (!options_.deltaFrames || job.hasTransparent || shown.size() != job.current.size()) {
        shown = job.hasTransparent ? QImage() : job.current;
        return queue(std::move(job));
    }
    return queueChanges(std::move(job));
}

bool GifWriter::queueChanges(Job job)
{
    // A frame of few colours is stored exactly. Otherwise colours within the
    // tolerance of the screen's palette may use it. Every pixel that differs from
    // the last stored one is handed on; when it is written, what the screen shows
    // is kept wherever that is as close as the new frame's colour would be.
    QImage& shown = pipeline_->reference;
    const QImage& frame = job.current;
    const int w = frame.width(), h = frame.height();
    const bool few = pipeline_->clip ? job.exactColours : fewColours(frame, 256);
    const int near = few ? 0 : options_.nearColour * options_.nearColour;
    // The reference is updated in place: take it for ourselves first (a worker may
    // still hold the frame it was made from).
    shown.detach();
    std::vector<uint8_t> changed(size_t(w) * size_t(h), 0);
    int top = -1, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        // (A large frame takes a while: a stop is looked for now and then.)
        if (y % 128 == 127 && stopSeen())
            return false;
        const auto* px = reinterpret_cast<const uint32_t*>(frame.constScanLine(y));
        const auto* old = reinterpret_cast<const uint32_t*>(shown.constScanLine(y));
        if (std::memcmp(px, old, size_t(w) * 4) == 0)
            continue;
        uint8_t* mark = changed.data() + size_t(y) * size_t(w);
        auto* update = reinterpret_cast<uint32_t*>(shown.scanLine(y));
        bool any = false;
        for (int x = 0; x < w; ++x) {
            if (px[x] == old[x])
                continue;
            update[x] = px[x];
            mark[x] = 1;
            any = true;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (any) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    if (top < 0) {
        Job unchanged;
        unchanged.delay = job.delay;
        return queue(std::move(unchanged));
    }
    // Pixels inside the rectangle that keep what the screen shows are left
    // transparent, so the palette serves only the changed ones.
    const QRect rect(QPoint(left, top), QPoint(right, bottom));
    QImage part = frame.copy(rect);
    bool keepsSome = false;
    for (int y = 0; y < rect.height(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(part.scanLine(y));
        const uint8_t* mark = changed.data() + size_t(rect.top() + y) * size_t(w) + rect.left();
        for (int x = 0; x < rect.width(); ++x) {
            if (!mark[x]) {
                px[x] = 0; // RGBA all zero: transparent
                keepsSome = true;
            }
        }
    }
    job.current = std::move(part);
    job.origin = rect.topLeft();
    job.hasTransparent = keepsSome;
    job.nearDistance = near;
    return queue(std::move(job));
}

bool GifWriter::addUnchangedFrame(int delayCentiseconds)
{
    if (!error_.isEmpty() || stopSeen())
        return false;
    if (!gif_)
        return fail(QStringLiteral("the GIF is already finished"));
    if (options_.background && pipeline_->first) {
        QImage blank(screen_, QImage::Format_RGB32);
        blank.fill(*options_.background | 0xFF000000u);
        return addFrame(blank, delayCentiseconds);
    }
    Job job;
    job.delay = std::clamp(delayCentiseconds, 0, 0xFFFF);
    return queue(std::move(job));
}

bool GifWriter::queue(Job job)
{
    Pipeline& p = *pipeline_;
    job.measureWhole = options_.deltaFrames && !p.first && !job.current.isNull();
    if (p.clip) {
        p.first = false;
        job.screenPalette = p.screenPalette;
        job.clipMapper = p.clipMapper;
    } else if (p.first) {
        p.first = false;
        if (options_.deltaFrames && !job.current.isNull()) {
            job.makesScreenPalette = std::make_shared<std::promise<std::shared_ptr<const ScreenPalette>>>();
            job.givenScreenPalette = p.given;
            p.screenPalette = job.makesScreenPalette->get_future().share();
        }
    } else if (p.screenPalette.valid()) {
        job.screenPalette = p.screenPalette;
    }
    if (p.limit <= 1)
        return writeEncoded(encodeFrame(job));
    while (p.inFlight.size() >= p.limit)
        if (!writeOldest())
            return false;
    job.onWorker = true;
    p.inFlight.push_back(runTask([job = std::move(job)](std::stop_token stop) {
        if (!stop.stop_requested())
            return encodeFrame(job);
        // The writer was abandoned before this frame was taken up: nothing of it is
        // needed, but frames waiting for its palette are told there is none.
        if (job.makesScreenPalette)
            job.makesScreenPalette->set_value(nullptr);
        return GifWriter::Encoded{};
    }));
    return error_.isEmpty();
}

bool GifWriter::stopSeen()
{
    if (!options_.stopRequested || !options_.stopRequested())
        return false;
    abandon();
    return true;
}

// With a stop to watch, the wait looks at the stop now and then instead of running a
// frame not taken up yet itself: such a writer is fed from a thread of its own (the save
// job's worker), never from a task of the pool that its frames could be waiting behind.
template <typename T>
bool GifWriter::waitUnlessStopped(const Task<T>& work)
{
    if (!options_.stopRequested) {
        work.wait();
        return true;
    }
    while (!work.waitFor(std::chrono::milliseconds(10))) {
        if (options_.stopRequested()) {
            abandon();
            return false;
        }
    }
    return true;
}

void GifWriter::abandon()
{
    fail(QStringLiteral("stopped"));
    if (gif_) {
        sink_.discard = true;
        EGifCloseFile(gif_, nullptr);
        gif_ = nullptr;
    }
    // The frames being worked on end on their own; those not taken up yet are skipped.
    if (pipeline_) {
        for (Task<Encoded>& task : pipeline_->inFlight)
            task.requestStop();
        for (Task<std::vector<uint8_t>>& task : pipeline_->coding)
            task.requestStop();
    }
    pipeline_.reset();
}

bool GifWriter::writeOldest()
{
    if (!waitUnlessStopped(pipeline_->inFlight.front()))
        return false;
    Encoded frame = pipeline_->inFlight.front().get();
    pipeline_->inFlight.pop_front();
    return writeEncoded(std::move(frame));
}

bool GifWriter::writeEncoded(Encoded frame)
{
    if (!error_.isEmpty())
        return false;
    if (!frame.error.isEmpty())
        return fail(frame.error);
    if (!headerWritten_ && !writeHeader(&frame))
        return false;
    if (!settlePixels(frame))
        return false;
    if (!startCoding(frameLayout(frame.indexed, frame.origin, frame.delay, options_.interlace)))
        return false;
    pipeline_->notYetShown.emplace(std::move(frame.indexed), frame.origin);
    ++framesWritten_;
    return true;
}

bool GifWriter::settlePixels(Encoded& frame)
{
    Pipeline& p = *pipeline_;
    if (frame.screenPalette) {
        p.screenTransparent = frame.screenPalette->transparentIndex;
        p.screenColours = frame.screenPalette->colours;
    }
    if (frame.indexed.drawsNothing && p.screenTransparent >= 0) {
        // The screen's transparent entry spares the frame a table of its own.
        frame.indexed.palette = p.screenColours;
        frame.indexed.indices = {GifPixelType(p.screenTransparent)};
        frame.indexed.transparentIndex = p.screenTransparent;
        frame.indexed.usesScreenPalette = true;
    }
    if (stopSeen())
        return false;
    const bool anythingShown = !p.shownColours.empty() || p.notYetShown;
    showWrittenFrame();
    if (anythingShown && options_.deltaFrames) {
        // What the palette gets wrong on average anyway may stay on the screen.
        const double meanError =
            frame.source.isNull() ? 0.0
            : frame.meanError >= 0
                ? frame.meanError
                : (options_.spreadFrameWork ? meanSquaredErrorSpread : meanSquaredError)(frame.source, frame.indexed);
        const int slack = int(2 * meanError);
        dropShownPixels(frame.indexed, frame.origin, {p.shownColours, screen_.width(), p.screenTransparent},
                        {&frame.source, slack, frame.wholeBits, p.limit > 1});
    }
    return true;
}

bool GifWriter::startCoding(FrameBytes frame)
{
    Pipeline& p = *pipeline_;
    if (p.limit <= 1)
        return writeBlock(codedFrame(std::move(frame), options_.spreadFrameWork));
    // The next frame is decided on while this one's pixels are coded.
    p.coding.push_back(
        runTask([spread = options_.spreadFrameWork, frame = std::move(frame)](std::stop_token stop) mutable {
            return stop.stop_requested() ? std::vector<uint8_t>{} : codedFrame(std::move(frame), spread);
        }));
    while (p.coding.size() > p.limit)
        if (!writeCoded())
            return false;
    return true;
}

bool GifWriter::writeCoded()
{
    if (!waitUnlessStopped(pipeline_->coding.front()))
        return false;
    const std::vector<uint8_t> block = pipeline_->coding.front().get();
    pipeline_->coding.pop_front();
    return writeBlock(block);
}

bool GifWriter::writeBlock(const std::vector<uint8_t>& block)
{
    for (size_t at = 0; at < block.size() && !sink_.failed;) {
        const int length = int(std::min(block.size() - at, size_t(1) << 20));
        if (writeToSink(gif_, block.data() + at, length) != length)
            sink_.failed = true;
        at += size_t(length);
    }
    if (sink_.failed)
        return fail(QStringLiteral("writing the GIF failed (frame)"));
    return true;
}

void GifWriter::showWrittenFrame()
{
    Pipeline& p = *pipeline_;
    if (!p.notYetShown)
        return;
    if (p.shownColours.empty())
        p.shownColours.assign(size_t(screen_.width()) * size_t(screen_.height()), kNothingShown);
    const auto& [indexed, origin] = *p.notYetShown;
    for (int y = 0; y < indexed.height; ++y) {
        const GifPixelType* row = indexed.indices.data() + size_t(y) * size_t(indexed.width);
        uint32_t* screenRow = p.shownColours.data() + size_t(origin.y() + y) * size_t(screen_.width()) + origin.x();
        for (int x = 0; x < indexed.width; ++x)
            if (row[x] != indexed.transparentIndex)
                screenRow[x] = rgbOf(indexed.palette[row[x]]);
    }
    p.notYetShown.reset();
}

bool GifWriter::finish()
{
    if (!gif_)
        return fail(QStringLiteral("the GIF is already finished"));
    // (A stop seen while waiting abandons the writer: no pipeline is left then.)
    while (pipeline_ && !pipeline_->inFlight.empty())
        writeOldest();
    while (pipeline_ && !pipeline_->coding.empty())
        writeCoded();
    if (!gif_)
        return false;
    if (error_.isEmpty() && !headerWritten_)
        writeHeader(nullptr);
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
