// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/gif_reader.h"

#include "codec/picture_decode.h"
#include "platform/executor.h"
#include "platform/log.h"

#include <gif_lib.h>

#include <QThread>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct MemoryInput {
    const QByteArray* bytes = nullptr;
    qsizetype position = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int count)
{
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const qsizetype left = input->bytes->size() - input->position;
    const int taken = int(std::clamp<qsizetype>(left, 0, std::max(count, 0)));
    if (taken > 0)
        std::memcpy(out, input->bytes->constData() + input->position, size_t(taken));
    input->position += taken;
    return taken;
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// What a graphic control block says about the image after it.
struct Control {
    int disposal = DISPOSAL_UNSPECIFIED;
    int delay = 0;
    int transparent = NO_TRANSPARENT_COLOR;
};

class Composer {
public:
    explicit Composer(QSize screen) : canvas_(screen, QImage::Format_ARGB32) { canvas_.fill(0); }

    // The image's rectangle on the screen (the part of it that lies on the screen).
    void begin(const GifImageDesc& desc, const Control& control)
    {
        control_ = control;
        area_ = QRect(desc.Left, desc.Top, desc.Width, desc.Height).intersected(canvas_.rect());
        if (control_.disposal == DISPOSE_PREVIOUS && !area_.isEmpty())
            saved_ = canvas_.copy(area_);
    }
    // One row of the image, row `y` of it, `x0` its left edge on the screen.
    template <typename Index>
    void row(int x0, int y, const Index* indexes, int width, const ColorMapObject& colours)
    {
        if (y < 0 || y >= canvas_.height())
            return;
        auto* line = reinterpret_cast<QRgb*>(canvas_.scanLine(y));
        const int from = std::max(0, -x0);
        const int to = std::min(width, canvas_.width() - x0);
        for (int i = from; i < to; ++i) {
            const int index = indexes[i];
            if (index == control_.transparent)
                continue;
            if (index >= colours.ColorCount) {
                line[x0 + i] = qRgb(0, 0, 0);
                continue;
            }
            const GifColorType& c = colours.Colors[index];
            line[x0 + i] = qRgb(c.Red, c.Green, c.Blue);
        }
    }
    const QImage& frame() const { return canvas_; }
    // What the image's disposal method leaves for the next one.
    void end()
    {
        if (area_.isEmpty())
            return;
        if (control_.disposal == DISPOSE_BACKGROUND) {
            for (int y = area_.top(); y <= area_.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(canvas_.scanLine(y));
                std::fill(line + area_.left(), line + area_.left() + area_.width(), QRgb(0));
            }
        } else if (control_.disposal == DISPOSE_PREVIOUS && !saved_.isNull()) {
            for (int y = 0; y < saved_.height(); ++y)
                std::memcpy(canvas_.scanLine(area_.top() + y) + area_.left() * 4, saved_.constScanLine(y),
                            size_t(saved_.width()) * 4);
        }
        saved_ = QImage();
    }

private:
    QImage canvas_;
    QImage saved_;
    QRect area_;
    Control control_;
};

// The table for images that have none, neither their own nor the screen's: black and
// white as the first two entries, as the GIF format recommends, so that two-colour
// images show; every other index is outside the table and shows black.
const GifColorType kDefaultColourEntries[] = {{0, 0, 0}, {255, 255, 255}};
const ColorMapObject kDefaultColours = {2, 1, false, const_cast<GifColorType*>(kDefaultColourEntries)};

// giflib takes LZW minimum code sizes up to 8 (its indexes are single bytes); images
// coded with 9 to 11 are decoded here. 12 leaves no room for a single string.
constexpr int kWidestCodeSize = 11;
constexpr int kLzwCodes = 4096;

// The LZW minimum code size of the image whose descriptor starts at `at` (just after
// its ","), and where its data starts; -1 when the file ends before it.
int lzwCodeSize(const QByteArray& bytes, qsizetype at, qsizetype& dataAt)
{
    if (at < 0 || bytes.size() - at < 10)
        return -1;
    const auto flags = quint8(bytes[at + 8]);
    const qsizetype table = (flags & 0x80) ? 3 * (qsizetype(2) << (flags & 7)) : 0;
    const qsizetype codeSizeAt = at + 9 + table;
    if (codeSizeAt >= bytes.size())
        return -1;
    dataAt = codeSizeAt + 1;
    return quint8(bytes[codeSizeAt]);
}

// The image data's sub-blocks, joined; the input is left after their terminator. False
// when the file ends first.
bool gatherSubBlocks(MemoryInput& input, QByteArray& data)
{
    const QByteArray& bytes = *input.bytes;
    while (input.position < bytes.size()) {
        const int length = quint8(bytes[input.position++]);
        if (length == 0)
            return true;
        if (bytes.size() - input.position < length)
            return false;
        data.append(bytes.constData() + input.position, length);
        input.position += length;
    }
    return false;
}

// Decodes LZW image data of a minimum code size that giflib refuses, row by row.
class WideLzwDecoder {
public:
    WideLzwDecoder(QByteArray data, int codeSize)
        : data_(std::move(data)), codeSize_(codeSize), clear_(1 << codeSize), end_(clear_ + 1)
    {
        restart();
    }

    // The next `count` indexes; false when the data ends, or breaks the code, first.
    bool read(quint16* out, int count)
    {
        for (int filled = 0; filled < count;) {
            if (!pending_.empty()) {
                out[filled++] = pending_.back();
                pending_.pop_back();
                continue;
            }
            const int code = nextCode();
            if (code < 0 || code == end_)
                return false;
            if (code == clear_) {
                restart();
                continue;
            }
            if (previous_ < 0) {
                if (code > clear_)
                    return false; // the first code after a clear is a single index
                pending_.push_back(quint16(code));
                previous_ = code;
                continue;
            }
            int first = 0;
            if (code < next_) {
                first = push(code);
            } else if (code == next_) {
                // The string that is being defined: the previous one and its own first index.
                first = firstOf(previous_);
                pending_.push_back(quint16(first));
                push(previous_);
            } else {
                return false;
            }
            if (next_ < kLzwCodes) {
                prefix_[size_t(next_)] = quint16(previous_);
                suffix_[size_t(next_)] = quint16(first);
                ++next_;
                if (next_ == (1 << width_) && width_ < 12)
                    ++width_;
            }
            previous_ = code;
        }
        return true;
    }

private:
    void restart()
    {
        width_ = codeSize_ + 1;
        next_ = clear_ + 2;
        previous_ = -1;
    }
    // Least significant bit first, across the joined sub-blocks; -1 at the end.
    int nextCode()
    {
        if (bit_ + width_ > qint64(data_.size()) * 8)
            return -1;
        int code = 0;
        for (int i = 0; i < width_; ++i, ++bit_)
            code |= ((quint8(data_[qsizetype(bit_ >> 3)]) >> (bit_ & 7)) & 1) << i;
        return code;
    }
    // Puts the code's string on the pending stack (last index first); its first index.
    int push(int code)
    {
        while (code > end_) {
            pending_.push_back(suffix_[size_t(code)]);
            code = prefix_[size_t(code)];
        }
        pending_.push_back(quint16(code));
        return code;
    }
    int firstOf(int code) const
    {
        while (code > end_)
            code = prefix_[size_t(code)];
        return code;
    }

    QByteArray data_;
    qint64 bit_ = 0;
    int codeSize_, clear_, end_;
    int width_ = 0, next_ = 0, previous_ = -1;
    std::array<quint16, kLzwCodes> prefix_{}, suffix_{};
    std::vector<quint16> pending_;
};

// An image as read from the file, its LZW data gathered, and what decoding it gives:
// its colour indexes row after row in the order the file holds them.
struct ImageWork {
    GifImageDesc desc{};
    Control control;
    std::vector<GifColorType> colours; // the table that applies, copied
    bool hasColours = false;           // false: the default table
    int codeSize = 0;
    bool wide = false;
    QByteArray data; // the joined sub-blocks
    QRect clip;      // the part of the image on the screen, in the image's own pixels
    // Decoded:
    bool ok = false;
    std::vector<GifByteType> indexes;
    std::vector<quint16> wideIndexes;
};

// The image's data decoded by giflib as a GIF of that one image (same decoder, same
// data, so the same indexes and the same refusals as decoding it in place), or by the
// wide decoder.
void decodeImage(ImageWork& work)
{
    const int w = work.desc.Width, h = work.desc.Height;
    const QRect& clip = work.clip;
    if (w < 1 || h < 1) {
        work.ok = true;
        return;
    }
    // Every row is decoded; only the part on the screen is kept, rows in screen order.
    const size_t kept = size_t(std::max(clip.width(), 0)) * size_t(std::max(clip.height(), 0));
    const auto keep = [&clip](auto* out, int y, const auto* line) {
        if (y >= clip.top() && y <= clip.bottom())
            std::copy(line + clip.left(), line + clip.left() + clip.width(),
                      out + size_t(y - clip.top()) * size_t(clip.width()));
    };
    std::vector<int> rowY; // the image row of each row in the file's order
    rowY.reserve(size_t(h));
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    const int passes = work.desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = work.desc.Interlace ? kStart[pass] : 0; y < h; y += work.desc.Interlace ? kStep[pass] : 1)
            rowY.push_back(y);
    if (work.wide) {
        work.wideIndexes.resize(kept);
        WideLzwDecoder decoder(std::move(work.data), work.codeSize);
        std::vector<quint16> line(static_cast<size_t>(w));
        for (const int y : rowY) {
            if (!decoder.read(line.data(), w)) {
                work.wideIndexes.clear();
                return;
            }
            keep(work.wideIndexes.data(), y, line.data());
        }
        work.ok = true;
        return;
    }
    QByteArray one;
    one.reserve(work.data.size() + work.data.size() / 255 + 32);
    const auto u16 = [&one](int v) {
        one.append(char(v & 0xFF));
        one.append(char((v >> 8) & 0xFF));
    };
    one.append("GIF89a", 6);
    u16(w);
    u16(h);
    one.append("\0\0\0,\0\0\0\0", 8);
    u16(w);
    u16(h);
    one.append(char(0)); // no table, not interlaced: rows come as the file holds them
    one.append(char(work.codeSize));
    for (qsizetype at = 0; at < work.data.size(); at += 255) {
        const qsizetype n = std::min<qsizetype>(255, work.data.size() - at);
        one.append(char(n));
        one.append(work.data.constData() + at, n);
    }
    one.append("\0;", 2);
    work.data = QByteArray();
    MemoryInput input{&one, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, readFromMemory, &error));
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (!gif || DGifGetRecordType(gif.get(), &type) == GIF_ERROR || type != IMAGE_DESC_RECORD_TYPE
        || DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return;
    work.indexes.resize(kept);
    std::vector<GifByteType> line(static_cast<size_t>(w));
    for (const int y : rowY) {
        if (DGifGetLine(gif.get(), line.data(), w) == GIF_ERROR) {
            work.indexes.clear();
            return;
        }
        keep(work.indexes.data(), y, line.data());
    }
    work.ok = true;
}

// Images at least this large are decoded on the pool's workers; smaller ones on the
// reading thread, where handing them over would cost more than it saves.
constexpr qint64 kDecodeAsideFrom = qint64(256) * 256;
// The images read ahead of the one composed hold at most this many pixels (one at least).
constexpr qint64 kMostPixelsQueued = qint64(64) << 20;

GifReadResult refused(GifReadResult result, const QString& why)
{
    result.ok = false;
    result.error = why;
    qCWarning(lcExport) << "GIF refused:" << why;
    return result;
}

} // namespace

GifReadResult readGifFrames(const QByteArray& bytes, const std::function<bool(const QImage&, int)>& frame,
                            const GifReadLimits& limits)
{
    GifReadResult result;
    MemoryInput input{&bytes, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, readFromMemory, &error));
    if (!gif)
        return refused(result, QStringLiteral("no GIF: %1").arg(QString::fromUtf8(GifErrorString(error))));
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    if (width < 1 || height < 1 || width > limits.maxSide || height > limits.maxSide)
        return refused(result, QStringLiteral("logical screen %1 x %2").arg(width).arg(height));
    result.screen = QSize(width, height);
    // Every frame costs the whole screen: a screen far larger than the images can fill
    // would make a small file cost what its header announces.
    if (!picturedecode::gifScreenInProportion(qint64(width) * height, picturedecode::gifPixelsHeld(bytes)))
        return refused(result,
                       QStringLiteral("logical screen %1 x %2 far larger than its images fill").arg(width).arg(height));

    Composer composer(result.screen);
    Control pending;
    qint64 pixels = 0;
    int images = 0; // read from the file, composed or not
    // Images whose data is gathered, in the file's order, each decoding meanwhile when large.
    struct Queued {
        std::unique_ptr<ImageWork> work;
        Task<void> decoded; // not valid: decoded already
    };
    std::deque<Queued> queue;
    qint64 queuedPixels = 0;
    const size_t ahead = size_t(std::max(2, QThread::idealThreadCount()));
    // The oldest queued image composed and handed to `frame`; the reason when not.
    const auto composeOldest = [&]() -> QString {
        Queued oldest = std::move(queue.front());
        queue.pop_front();
        if (oldest.decoded.valid())
            oldest.decoded.get();
        const ImageWork& work = *oldest.work;
        queuedPixels -= qint64(work.clip.width()) * work.clip.height() + 1;
        if (!work.ok)
            return QStringLiteral("image data breaks off");
        ColorMapObject table{int(work.colours.size()), 8, false, const_cast<GifColorType*>(work.colours.data())};
        const ColorMapObject& colours = work.hasColours ? table : kDefaultColours;
        composer.begin(work.desc, work.control);
        const QRect& clip = work.clip;
        for (int y = clip.top(); y <= clip.bottom(); ++y) {
            const size_t at = size_t(y - clip.top()) * size_t(clip.width());
            if (work.wide)
                composer.row(work.desc.Left + clip.left(), work.desc.Top + y, work.wideIndexes.data() + at,
                             clip.width(), colours);
            else
                composer.row(work.desc.Left + clip.left(), work.desc.Top + y, work.indexes.data() + at, clip.width(),
                             colours);
        }
        ++result.frames;
        if (!frame(composer.frame(), work.control.delay))
            return QStringLiteral("stopped");
        composer.end();
        return {};
    };
    // Waits for the images being decoded when it stops early; those not started are skipped.
    struct Drain {
        std::deque<Queued>& queue;
        ~Drain()
        {
            for (Queued& q : queue)
                q.decoded.requestStop();
            for (Queued& q : queue)
                q.decoded.wait();
        }
    } drain{queue};
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            // Something else where a block should start, such as a second GIF header
            // after the first image: the animation ends there, as browsers show it.
            if (gif->Error == D_GIF_ERR_WRONG_RECORD && images > 0) {
                qCWarning(lcExport) << "GIF: no block at byte" << input.position - 1 << "- the" << images
                                    << "frames before it are kept";
                break;
            }
            return refused(result,
                           QStringLiteral("broken record: %1").arg(QString::fromUtf8(GifErrorString(gif->Error))));
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return refused(result, QStringLiteral("broken extension"));
            // A control block longer than its 4 bytes is read by its first 4.
            GraphicsControlBlock gcb{};
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4
                && DGifExtensionToGCB(4, block + 1, &gcb) == GIF_OK) {
                pending.disposal = gcb.DisposalMode;
                pending.delay = gcb.DelayTime;
                pending.transparent = gcb.TransparentColor;
            }
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return refused(result, QStringLiteral("broken extension"));
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            qsizetype dataAt = 0;
            const int codeSize = lzwCodeSize(bytes, input.position, dataAt);
            const bool wide = codeSize > 8 && codeSize <= kWidestCodeSize;
            // giflib reads the descriptor of a wide image, then refuses its code size.
            const bool described = DGifGetImageDesc(gif.get()) != GIF_ERROR;
            // The library keeps a copy of every descriptor; this reader needs none of them.
            GifFreeSavedImages(gif.get());
            gif->ImageCount = 0; // the next descriptor starts a fresh array again
            if (wide ? input.position != dataAt : !described)
                return refused(result, QStringLiteral("broken image descriptor"));
            auto work = std::make_unique<ImageWork>();
            work->wide = wide;
            work->codeSize = codeSize;
            if (wide && !gatherSubBlocks(input, work->data))
                return refused(result, QStringLiteral("image data breaks off"));
            const GifImageDesc desc = gif->Image;
            if (images >= limits.maxFrames)
                return refused(result, QStringLiteral("more than %1 frames").arg(limits.maxFrames));
            pixels += qint64(width) * height + qint64(desc.Width) * desc.Height;
            if (pixels > limits.maxTotalPixels)
                return refused(result, QStringLiteral("more than %1 pixels").arg(limits.maxTotalPixels));
            const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            if (colours && colours->Colors && colours->ColorCount > 0) {
                work->colours.assign(colours->Colors, colours->Colors + colours->ColorCount);
                work->hasColours = true;
            }
            work->desc = desc;
            work->desc.ColorMap = nullptr; // the library's, freed with the next descriptor
            work->clip = QRect(desc.Left, desc.Top, desc.Width, desc.Height)
                             .intersected(QRect(0, 0, width, height))
                             .translated(-desc.Left, -desc.Top);
            work->control = pending;
            pending = Control();
            if (!wide) {
                // The image's data as the file holds it (an empty image's is skipped so).
                int bits = 0;
                GifByteType* block = nullptr;
                if (DGifGetCode(gif.get(), &bits, &block) == GIF_ERROR)
                    return refused(result, QStringLiteral("image data breaks off"));
                while (block) {
                    work->data.append(reinterpret_cast<const char*>(block + 1), block[0]);
                    if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR)
                        return refused(result, QStringLiteral("image data breaks off"));
                }
            }
            ++images;
            const qint64 imagePixels = std::max<qint64>(qint64(desc.Width) * desc.Height, 1);
            Queued queued{std::move(work), {}};
            if (imagePixels >= kDecodeAsideFrom)
                queued.decoded = runTask([&work = *queued.work](std::stop_token stop) {
                    if (!stop.stop_requested())
                        decodeImage(work);
                });
            else
                decodeImage(*queued.work);
            queue.push_back(std::move(queued));
            queuedPixels += qint64(queue.back().work->clip.width()) * queue.back().work->clip.height() + 1;
            while (!queue.empty() && (queue.size() > ahead || queuedPixels > kMostPixelsQueued))
                if (const QString why = composeOldest(); !why.isEmpty())
                    return refused(result, why);
        }
    } while (type != TERMINATE_RECORD_TYPE);
    while (!queue.empty())
        if (const QString why = composeOldest(); !why.isEmpty())
            return refused(result, why);
    if (result.frames == 0)
        return refused(result, QStringLiteral("no image"));
    result.ok = true;
    return result;
}
