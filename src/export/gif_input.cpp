// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/gif_input.h"

#include "board/board_state.h"
#include "board/frame_display.h"
#include "codec/gif_reader.h"
#include "codec/picture.h"
#include "codec/png_quick.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "export/animation_file_host.h"
#include "export/frame_feed.h"
#include "export/job_files.h"
#include "platform/digest.h"
#include "platform/executor.h"
#include "platform/log.h"

#include <QPainter>
#include <QThread>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

QByteArray framePicture(const QImage& frame, GifFramePicture kind, QRgb background)
{
    if (kind == GifFramePicture::own)
        return encodePngQuick(frame);
    QImage shown(frame.size(), QImage::Format_RGB32);
    shown.fill(background);
    QPainter painter(&shown);
    painter.drawImage(0, 0, frame);
    painter.end();
    return encodeBmp(shown);
}

// The stored picture with its digest, both made on the thread that codes it.
struct Coded {
    QByteArray picture;
    QString digest;
};

Coded codeFrame(const QImage& frame, GifFramePicture kind, QRgb background)
{
    Coded coded{framePicture(frame, kind, background), {}};
    if (!coded.picture.isEmpty())
        coded.digest = digestText(coded.picture);
    return coded;
}

// Frames composed by the reader are coded on the pool's workers while the reader goes on,
// and kept in the reader's order: the coding, not the reading, is most of the work. The
// frames in flight are bounded by their count and their bytes, so the reader waits only
// when the coding falls behind.
class FrameCoder {
public:
    FrameCoder(GifFramePicture kind, QRgb background, std::vector<GifFrame>& out)
        : kind_(kind), background_(background), out_(out), threads_(std::max(2, QThread::idealThreadCount()))
    {
    }
    // After a stop: frames not being coded yet are not coded at all; the others end on
    // their own (each holds its own copy of what it codes).
    ~FrameCoder()
    {
        for (InFlight& frame : inFlight_)
            frame.coded.requestStop();
    }
    FrameCoder(const FrameCoder&) = delete;
    FrameCoder& operator=(const FrameCoder&) = delete;

    bool add(const QImage& frame, qint32 delayMs)
    {
        const qint64 bytes = std::max<qint64>(frame.sizeInBytes(), 1);
        // Large frames are coded here, one at a time: copies of them in flight would
        // cost more memory than the workers save time.
        if (bytes > kMaxBytesInFlight / threads_) {
            if (!drain())
                return false;
            return keep(codeFrame(frame, kind_, background_), delayMs);
        }
        const size_t mostInFlight =
            size_t(std::clamp<qint64>(kMaxBytesInFlight / bytes, 1, qint64(threads_) * kFramesPerCoder));
        // Hands over what is coded, in order, and waits while too many frames are in flight.
        while (!inFlight_.empty() && (inFlight_.front().coded.ready() || inFlight_.size() >= mostInFlight))
            if (!takeOldest())
                return false;
        inFlight_.push_back(
            {delayMs, runTask([frame = frame.copy(), kind = kind_, background = background_](std::stop_token stop) {
                 return stop.stop_requested() ? Coded{} : codeFrame(frame, kind, background);
             })});
        return true;
    }

    // Waits for every frame in flight and hands them over; false when one could not be coded.
    bool drain()
    {
        while (!inFlight_.empty())
            if (!takeOldest())
                return false;
        return true;
    }

private:
    static constexpr qint64 kMaxBytesInFlight = qint64(256) << 20;
    static constexpr int kFramesPerCoder = 4;

    struct InFlight {
        qint32 delayMs = 0;
        Task<Coded> coded;
    };

    // The oldest frame in flight goes out once coded (a frame no worker has started yet is
    // coded here).
    bool takeOldest()
    {
        InFlight oldest = std::move(inFlight_.front());
        inFlight_.pop_front();
        return keep(oldest.coded.get(), oldest.delayMs);
    }

    bool keep(Coded coded, qint32 delayMs)
    {
        if (coded.picture.isEmpty())
            return false;
        out_.push_back({std::move(coded.picture), delayMs, std::move(coded.digest)});
        return true;
    }

    GifFramePicture kind_;
    QRgb background_;
    std::vector<GifFrame>& out_;
    int threads_;
    std::deque<InFlight> inFlight_; // in the reader's order
};

} // namespace

std::optional<GifFrames> decodeGifFrames(const QByteArray& bytes, GifFramePicture kind, QRgb boxBackground,
                                         const std::function<bool()>& carryOn)
{
    GifFrames gif;
    FrameCoder coder(kind, boxBackground, gif.frames);
    const GifReadResult read = readGifFrames(bytes, [&](const QImage& frame, int delay) {
        return coder.add(frame, qint32(delay) * 10) && (!carryOn || carryOn());
    });
    if (!read.ok || !coder.drain())
        return std::nullopt;
    gif.screen = read.screen;
    return gif;
}

std::optional<GifFrames> readGifFile(JobContext& job, const QString& path, GifFramePicture kind, QRgb boxBackground)
{
    QString why;
    const std::optional<QByteArray> bytes = readFileInSlices(job, path, &why);
    if (!bytes) {
        if (!job.stopRequested())
            qCWarning(lcExport) << "GIF not read:" << path << why;
        return std::nullopt;
    }
    std::optional<GifFrames> gif =
        decodeGifFrames(*bytes, kind, boxBackground, [&job] { return !job.stopRequested(); });
    if (!gif && !job.stopRequested())
        qCWarning(lcExport) << "GIF not decoded:" << path;
    return job.stopRequested() ? std::nullopt : gif;
}

JobResult replaceFramesWithGif(JobContext& job, AnimationFileHost& host, const GifFrames& gif, bool& replacing,
                               const std::function<void()>& prepare)
{
    FrameDocument& frameDoc = host.frames();
    WorkBoards& canvases = host.canvases();
    FrameStore& store = frameDoc.frameStore;
    BoardMemory memory = boardMemory(gif.screen);
    const bool emptied = job.onWindow([&] {
        if (prepare)
            prepare();
        store.clearFrameStore();
        replacing = true;
        frameDoc.currentFrame = 0;
        refreshFrameMarks(store, host.frameView(), true); // no rows left
        resizeBoards(canvases, gif.screen, std::move(memory));
    });
    if (!emptied)
        return JobResult::stopped();
    job.setMaximum(std::max<qint64>(qint64(gif.frames.size()), 1));
    job.setProgress(0);
    FrameFeed feed(job, store, host.frameView());
    for (const GifFrame& frame : gif.frames)
        if (!feed.add(frame.picture, frame.delayMs, frame.digest))
            break;
    feed.flush();
    if (feed.failed())
        return JobResult::failed(feed.failure());
    if (job.stopRequested() || !job.onWindow([&] { showReplacedFrames(host); }))
        return JobResult::stopped();
    return JobResult::done();
}

bool loadGifAnimation(AnimationFileHost& host, const QString& path)
{
    struct Run {
        bool replacing = false;
        bool unreadable = false;
    };
    if (framesBusyFor(host.services()))
        return false;
    host.stopRecording();
    const auto run = std::make_shared<Run>();
    JobOrder order;
    order.what = QStringLiteral("打开GIF动画");
    order.maximum = 0; // busy while the frames are counted
    order.work = [&host, path, run](JobContext& job) {
        const std::optional<GifFrames> gif = readGifFile(job, path, GifFramePicture::own);
        if (job.stopRequested())
            return JobResult::stopped();
        if (!gif) {
            run->unreadable = true;
            return JobResult::failed(QStringLiteral("no GIF the reader takes"));
        }
        return replaceFramesWithGif(job, host, *gif, run->replacing);
    };
    order.finished = [&host, run](const JobResult& result) {
        if (run->replacing && !result.ok())
            showReplacedFrames(host);
        if (result.outcome == JobOutcome::failed)
            host.services().prompts->message(run->unreadable ? QStringLiteral("打开失败！") : result.reason, QString(),
                                             run->unreadable ? PromptIcon::None : PromptIcon::Warning);
    };
    return host.services().jobs.start(std::move(order));
}

void openGifAnimation(AnimationFileHost& host)
{
    CoreServices& services = host.services();
    if (framesBusyFor(services))
        return;
    QString path;
    if (!services.commonDialog->showFileDialog(FileDialogKind::open, QStringLiteral("*.GIF|*.gif"), path, QString(),
                                               QStringLiteral("打开")))
        return;
    loadGifAnimation(host, path);
}
