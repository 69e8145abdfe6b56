// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/gif_export.h"

#include "core/frame_store.h"
#include "core/picture_convert.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/text_number.h"

#include <QSaveFile>
#include <QSize>

#include <deque>
#include <future>
#include <optional>

void applyLoopText(const QString& text, GifAnimationSettings& settings)
{
    const int n = textToInt(text);
    if (n >= 1) {
        settings.loops = true;
        settings.loopCount = n;
        return;
    }
    settings.loops = text == QStringLiteral("无限次");
    settings.loopCount = 0;
}

qint32 gifDelayFromMs(qint32 delayMs)
{
    return delayMs / 10;
}

GifOptions gifOptionsFor(const GifAnimationSettings& settings)
{
    GifOptions options;
    options.interlace = settings.interlaced;
    options.loopCount = settings.loops ? settings.loopCount : -1;
    options.background = settings.background;
    return options;
}

namespace {

// Frames decoded ahead of the one being added.
constexpr int kDecodeAhead = 3;

// The picture converted to the frame format (kept as it is when that fails), decoded.
std::optional<QImage> decodeFrame(const std::optional<QByteArray>& picture, PictureFormat frameFormat)
{
    if (!picture)
        return std::nullopt;
    if (frameFormat != PictureFormat::asCaptured) {
        QByteArray converted;
        if (convertPictureFormat(*picture, frameFormat, converted))
            return decodePicture(converted);
    }
    return decodePicture(*picture);
}

}  // namespace

GifSaveResult writeGifAnimation(FrameStore& store, const GifAnimationSettings& settings, PictureFormat frameFormat,
                                const QString& path, const GifSaveHooks& hooks, QString* errorText)
{
    const auto failed = [&](const QString& why) {
        if (errorText)
            *errorText = why;
        return GifSaveResult::failed;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    GifWriter writer(&file, QSize(settings.width, settings.height), gifOptionsFor(settings));
    if (!writer.errorText().isEmpty()) {
        file.cancelWriting();
        return failed(writer.errorText());
    }

    // Pictures are converted and decoded a few frames ahead on other threads; the
    // store itself is read here, in order, only when the frame is due.
    std::deque<std::future<std::optional<QImage>>> decoded;
    int read = 0;
    const auto readAhead = [&](int upTo) {
        while (read < std::min(upTo, settings.frameCount) && read < store.count()) {
            ++read;
            std::optional<QByteArray> picture = store.readFramePicture(read);
            decoded.push_back(std::async(std::launch::async, [picture = std::move(picture), frameFormat] {
                return decodeFrame(picture, frameFormat);
            }));
        }
    };
    for (int i = 1; i <= settings.frameCount; ++i) {
        if (hooks.letEventsThrough)
            hooks.letEventsThrough();
        if (hooks.stopRequested && hooks.stopRequested()) {
            file.cancelWriting();
            return GifSaveResult::stopped;
        }
        if (i > store.count()) {
            file.cancelWriting();
            return failed(QStringLiteral("frame %1 is gone").arg(i));
        }
        GifFrameSettings frame;
        frame.delay = gifDelayFromMs(store.frame(i).delayMs);
        frame.dithered = hooks.dither ? hooks.dither() : true;

        readAhead(i + kDecodeAhead);
        const std::optional<QImage> image = decoded.front().get();
        decoded.pop_front();
        if (!image)
            qCWarning(lcExport) << "frame" << i << "could not be read or decoded - written as an unchanged frame";
        const bool added = image ? writer.addFrame(*image, frame.delay, frame.dithered)
                                 : writer.addUnchangedFrame(frame.delay);
        if (!added) {
            file.cancelWriting();
            return failed(writer.errorText());
        }
        if (hooks.progress)
            hooks.progress(i);
    }
    if (!writer.finish()) {
        file.cancelWriting();
        return failed(writer.errorText());
    }
    if (!file.commit())
        return failed(file.errorString());
    return GifSaveResult::saved;
}
