// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gif_reader.h"

#include "platform/log.h"
#include "platform/picture_decode.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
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
    void row(int x0, int y, const GifByteType* indexes, int width, const ColorMapObject& colours)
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
        return refused(result, QStringLiteral("logical screen %1 x %2 far larger than its images fill").arg(width).arg(height));

    Composer composer(result.screen);
    Control pending;
    qint64 pixels = 0;
    std::vector<GifByteType> line;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return refused(result, QStringLiteral("broken record: %1").arg(QString::fromUtf8(GifErrorString(gif->Error))));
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
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                return refused(result, QStringLiteral("broken image descriptor"));
            // The library keeps a copy of every descriptor; this reader needs none of them.
            GifFreeSavedImages(gif.get());
            gif->ImageCount = 0; // the next descriptor starts a fresh array again
            const GifImageDesc desc = gif->Image;
            if (result.frames >= limits.maxFrames)
                return refused(result, QStringLiteral("more than %1 frames").arg(limits.maxFrames));
            pixels += qint64(width) * height + qint64(desc.Width) * desc.Height;
            if (pixels > limits.maxTotalPixels)
                return refused(result, QStringLiteral("more than %1 pixels").arg(limits.maxTotalPixels));
            const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            if (!colours)
                return refused(result, QStringLiteral("image without a colour table"));
            composer.begin(desc, pending);
            if (desc.Width < 1 || desc.Height < 1) {
                // An empty image: its data is skipped, the screen stays as it was.
                int codeSize = 0;
                GifByteType* block = nullptr;
                if (DGifGetCode(gif.get(), &codeSize, &block) == GIF_ERROR)
                    return refused(result, QStringLiteral("image data breaks off"));
                while (block)
                    if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR)
                        return refused(result, QStringLiteral("image data breaks off"));
            }
            line.resize(size_t(std::max(desc.Width, 1)));
            // Interlaced rows come in four passes: every 8th from 0, every 8th from 4,
            // every 4th from 2, every 2nd from 1.
            static constexpr int kStart[] = {0, 4, 2, 1};
            static constexpr int kStep[] = {8, 8, 4, 2};
            const int passes = desc.Interlace ? 4 : 1;
            for (int pass = 0; pass < passes; ++pass) {
                const int start = desc.Interlace ? kStart[pass] : 0;
                const int step = desc.Interlace ? kStep[pass] : 1;
                for (int y = start; y < desc.Height; y += step) {
                    if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR)
                        return refused(result, QStringLiteral("image data breaks off"));
                    composer.row(desc.Left, desc.Top + y, line.data(), desc.Width, *colours);
                }
            }
            ++result.frames;
            if (!frame(composer.frame(), pending.delay))
                return refused(result, QStringLiteral("stopped"));
            composer.end();
            pending = Control();
        }
    } while (type != TERMINATE_RECORD_TYPE);
    if (result.frames == 0)
        return refused(result, QStringLiteral("no image"));
    result.ok = true;
    return result;
}
