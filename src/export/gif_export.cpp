// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/gif_export.h"

#include "board/board_state.h"
#include "codec/picture.h"
#include "codec/picture_whole.h"
#include "core/core_state.h"
#include "core/frame_store.h"
#include "core/picture_convert.h"
#include "export/branch_steps.h"
#include "export/gif_frame_times.h"
#include "export/export_host.h"
#include "export/save_animation.h"
#include "platform/executor.h"
#include "platform/log.h"
#include "platform/text_number.h"

#include <QSaveFile>
#include <QSize>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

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

// A frame as the GIF sink takes it: its picture converted to the frame format and
// decoded. Kept from the palette pass without its image (beyond the memory budget), it
// holds only the converted picture.
struct GifFrame {
    std::optional<QImage> image; // nothing: it cannot be read or decoded
    QByteArray converted;        // the picture in the frame format, when it was converted
};

GifFrame prepareGifFrame(const std::optional<QByteArray>& picture, PictureFormat frameFormat)
{
    GifFrame frame;
    if (!picture || !pictureIsWhole(*picture))
        return frame;
    if (frameFormat != PictureFormat::asCaptured && convertPictureFormat(*picture, frameFormat, frame.converted)) {
        frame.image = decodePicture(frame.converted);
        return frame;
    }
    frame.converted.clear();
    frame.image = decodePicture(*picture);
    return frame;
}

// What the palette pass may keep by default: a quarter of the machine's memory, at most 1 GiB.
qint64 defaultKeptBudget()
{
    constexpr qint64 kMost = qint64(1) << 30;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMost / 4;
    return std::min(kMost, qint64(pages) * pageSize / 4);
}

std::vector<qint32> delaysOf(const FrameStore& store)
{
    std::vector<qint32> delaysMs;
    delaysMs.reserve(size_t(store.count()));
    for (int n = 1; n <= store.count(); ++n)
        delaysMs.push_back(store.frame(n).delayMs);
    return delaysMs;
}

class GifSink final : public AnimationSink<GifFrame> {
public:
    // The frames' delays in the store decide which frames go in, before either pass.
    GifSink(const FrameStore& store, const GifAnimationSettings& settings, PictureFormat frameFormat,
            const StopToken& stop)
        : settings_(settings), frameFormat_(frameFormat), screen_(settings.width, settings.height),
          options_(gifOptionsFor(settings)), stop_(stop),
          keptLeft_(settings.keptFramesBudget >= 0 ? settings.keptFramesBudget : defaultKeptBudget()),
          times_(delaysOf(store))
    {
        options_.stopRequested = [stop] { return stop.stopRequested(); };
        survey_ = std::make_shared<GifClipSurvey>(screen_, options_);
    }

    // Frames too short for viewers: their time goes on to the next frame.
    bool leftOut(int n) const override { return !times_.written(n); }

    Prepare prepare() const override
    {
        return [format = frameFormat_](std::optional<QByteArray> picture) { return prepareGifFrame(picture, format); };
    }

    // The palette pass: one palette for the whole clip, which frames of many colours
    // share (no table of their own, and pixels that stay put keep their index).
    bool surveys() const override { return true; }
    // Nothing else runs meanwhile: frames are decoded on every core.
    int surveyAhead() const override { return std::max(FramesAhead<GifFrame>::kDefaultAhead, poolWorkers()); }
    std::optional<GifFrame> survey(int n, GifFrame frame) override
    {
        if (!frame.image) {
            errorText = unusableFrameText(n);
            return std::nullopt;
        }
        // The survey takes one frame at a time, in order, on a worker, while this thread
        // reads the next and watches for the stop.
        if (!surveyed())
            return std::nullopt;
        surveying_ = runTask([survey = survey_, image = *frame.image] { survey->addFrame(image); });
        const qint64 imageBytes = frame.image->sizeInBytes();
        if (imageBytes <= keptLeft_) {
            keptLeft_ -= imageBytes;
            frame.converted.clear();
            return frame;
        }
        if (!frame.converted.isEmpty() && frame.converted.size() <= keptLeft_) {
            keptLeft_ -= frame.converted.size();
            frame.image.reset();
            return frame;
        }
        return std::nullopt;
    }
    Ready readyKept() const override
    {
        return [](GifFrame kept) {
            if (!kept.image && !kept.converted.isEmpty())
                kept.image = decodePicture(kept.converted);
            kept.converted.clear();
            return kept;
        };
    }

    bool begin(QSaveFile& file) override
    {
        if (!surveyed()) {
            errorText = QStringLiteral("stopped");
            return false;
        }
        options_.clipPalette = survey_->palette();
        options_.screenPalette = survey_->screenPalette();
        survey_.reset();
        file_ = &file;
        writer_.emplace(&file, screen_, options_);
        return writerOk();
    }

    bool add(int n, GifFrame frame, qint32 /*delayMs*/) override
    {
        GifFrameSettings settings;
        // ---- The frame's delay in the file: the one place it is decided. ----
        settings.delay = times_.hundredths(n);
        // ----
        settings.dithered = settings_.dither ? settings_.dither() : true;
        if (!frame.image) {
            errorText = unusableFrameText(n);
            return false;
        }
        if (writer_->addFrame(*frame.image, settings.delay, settings.dithered))
            return true;
        return writerOk();
    }

    bool finish() override { return writer_->finish() || writerOk(); }

    void abandon() override
    {
        surveying_ = {}; // ends on its own: it holds the survey
        if (writer_)
            writer_->abandon();
    }

private:
    // Waits for the frame being surveyed; false when the stop comes first.
    bool surveyed()
    {
        if (!surveying_.valid())
            return true;
        do {
            if (stop_.stopRequested())
                return false;
        } while (!surveying_.waitFor(std::chrono::milliseconds(10)));
        surveying_.get();
        return true;
    }

    // A write the file refused is told in the file's words (the system's reason).
    bool writerOk()
    {
        errorText = writer_->errorText();
        if (!errorText.isEmpty() && file_ && file_->error() != QFileDevice::NoError) {
            qCWarning(lcExport) << "GIF writer:" << errorText;
            errorText = file_->errorString();
        }
        return errorText.isEmpty();
    }

    const GifAnimationSettings settings_;
    const PictureFormat frameFormat_;
    const QSize screen_;
    GifOptions options_;
    const StopToken stop_;
    qint64 keptLeft_;
    std::shared_ptr<GifClipSurvey> survey_;
    Task<void> surveying_;
    QSaveFile* file_ = nullptr;
    std::optional<GifWriter> writer_;
    const GifFrameTimes times_;
};

} // namespace

WriteResult writeGifAnimation(FrameStore& store, const GifAnimationSettings& settings, PictureFormat frameFormat,
                              const QString& path, const WriteHooks& hooks, QString* errorText)
{
    GifSink sink(store, settings, frameFormat, hooks.stop);
    return writeAnimation(store, sink, path, hooks, errorText);
}

std::optional<AnimationWrite> prepareGif(ExportHost& host, const SaveAnimationRequest& request)
{
    QString path;
    if (!askOutputFile(host, QStringLiteral("gif动画格式(*.gif)|*.gif"), QStringLiteral("gif"), path))
        return std::nullopt;

    GifAnimationSettings settings;
    const BoardLook board = host.boardLook();
    settings.width = board.size.width();
    settings.height = board.size.height();
    settings.background = toQRgb(board.background);
    settings.frameCount = host.frames().frameStore.count();
    applyLoopText(request.loopText, settings);
    settings.interlaced = request.interlaced;
    settings.dither = request.dither;
    FrameStore& store = host.frames().frameStore;
    return [&store, settings, frameFormat = request.frameFormat, path](const WriteHooks& hooks, SaveFailure& failure) {
        return writeGifAnimation(store, settings, frameFormat, path, hooks, &failure.reason);
    };
}
