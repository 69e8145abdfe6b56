// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/gif_export.h"

#include "board/board_state.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_store.h"
#include "core/picture_convert.h"
#include "export/branch_steps.h"
#include "export/gif_frame_times.h"
#include "export/export_host.h"
#include "export/save_animation.h"
#include "platform/log.h"
#include "platform/text_number.h"

#include <QSaveFile>
#include <QSize>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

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
constexpr int kDecodeAhead = FramesAhead<std::optional<QImage>>::kDefaultAhead;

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

} // namespace

WriteResult writeGifAnimation(FrameStore& store, const GifAnimationSettings& settings, PictureFormat frameFormat,
                              const QString& path, const WriteHooks& hooks, QString* errorText)
{
    const auto failed = [&](const QString& why) {
        if (errorText)
            *errorText = why;
        return WriteResult::failed;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    const QSize screen(settings.width, settings.height);
    GifOptions options = gifOptionsFor(settings);
    // Frames too short for viewers are left out, neither read nor decoded.
    std::vector<qint32> delaysMs;
    for (int i = 1; i <= settings.frameCount; ++i)
        delaysMs.push_back(i <= store.count() ? store.frame(i).delayMs : 0);
    const GifFrameTimes times(delaysMs);
    const auto leftOut = [&times](int n) { return !times.written(n); };

    // Frames in order, each converted and decoded up to `ahead` frames ahead on other
    // threads; the store itself is read here, in order, only when the frame is due.
    // `take` gets each frame (nothing when it cannot be read) and says whether to go on.
    const auto eachFrame = [&](int ahead, const std::function<bool(int, const std::optional<QImage>&)>& take) {
        FramesAhead<std::optional<QImage>> frames(
            store, settings.frameCount,
            [frameFormat](std::optional<QByteArray> picture) { return decodeFrame(picture, frameFormat); }, leftOut,
            ahead);
        for (int i = 1; i <= settings.frameCount; ++i) {
            if (!hooks.carryOn())
                return WriteResult::stopped;
            if (i > store.count())
                return failed(QStringLiteral("frame %1 is gone").arg(i));
            if (leftOut(i))
                continue;
            if (!take(i, frames.take(i)))
                return WriteResult::failed;
        }
        return WriteResult::saved;
    };

    // A first pass makes one palette for the whole clip, which frames of many colours
    // share (no table of their own, and pixels that stay put keep their index).
    GifClipSurvey survey(screen, options);
    // Nothing else runs meanwhile: frames are decoded on every core.
    const int surveyAhead = std::max(kDecodeAhead, int(std::thread::hardware_concurrency()));
    WriteResult surveyed = eachFrame(surveyAhead, [&](int, const std::optional<QImage>& image) {
        if (image)
            survey.addFrame(*image);
        return true;
    });
    if (surveyed != WriteResult::saved) {
        file.cancelWriting();
        return surveyed;
    }
    options.clipPalette = survey.palette();
    options.screenPalette = survey.screenPalette();
    GifWriter writer(&file, screen, options);
    if (!writer.errorText().isEmpty()) {
        file.cancelWriting();
        return failed(writer.errorText());
    }

    const WriteResult written = eachFrame(kDecodeAhead, [&](int i, const std::optional<QImage>& image) {
        GifFrameSettings frame;
        frame.delay = times.hundredths(i);
        frame.dithered = settings.dither ? settings.dither() : true;
        if (!image)
            qCWarning(lcExport) << "frame" << i << "could not be read or decoded - written as an unchanged frame";
        const bool added =
            image ? writer.addFrame(*image, frame.delay, frame.dithered) : writer.addUnchangedFrame(frame.delay);
        if (!added) {
            if (errorText)
                *errorText = writer.errorText();
            return false;
        }
        hooks.done(i);
        return true;
    });
    if (written != WriteResult::saved) {
        file.cancelWriting();
        return written;
    }
    if (!writer.finish()) {
        file.cancelWriting();
        return failed(writer.errorText());
    }
    if (!file.commit())
        return failed(file.errorString());
    return WriteResult::saved;
}

void saveGif(ExportHost& host, const SaveAnimationRequest& request)
{
    CoreGlobals& core = host.core();
    QString path;
    if (!askOutputFile(host, QStringLiteral("gif动画格式(*.gif)|*.gif"), QStringLiteral("gif"), path))
        return;

    GifAnimationSettings settings;
    settings.width = host.board().canvases.mainBoard.width();
    settings.height = host.board().canvases.mainBoard.height();
    settings.background = toQRgb(host.board().canvases.mainBoard.backgroundColour());
    settings.frameCount = core.frameStore.count();
    applyLoopText(request.loopText, settings);
    settings.interlaced = request.interlaced;
    settings.dither = request.dither;

    host.setProgressMaximum(settings.frameCount);
    QString error;
    WriteResult result;
    {
        const FlagGuard busy(core.longLoopRunning);
        result = writeGifAnimation(core.frameStore, settings, request.frameFormat, path,
                                   windowWriteHooks(host, [&host](int done) { host.setProgress(done); }), &error);
    }
    reportWrite(host, AnimationFormat::gif, result, error);
}
