// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/frame_crop.h"

#include "board/frame_display.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/picture_format.h"
#include "platform/executor.h"
#include "platform/log.h"

#include <algorithm>
#include <deque>

std::optional<QByteArray> cropFramePicture(const QByteArray& picture, const Rect& band, Colour background,
                                           int frameFormat)
{
    const Rect r = band.normalised();
    const qint64 w = qint64(r.right) - r.left;
    const qint64 h = qint64(r.bottom) - r.top;
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels)
        return std::nullopt;
    Canvas cut{int(w), int(h)};
    cut.setBackgroundColour(background);
    cut.clear();
    QPoint origin;
    const std::optional<QImage> part = decodePictureArea(picture, QRect(r.left, r.top, int(w), int(h)), origin);
    if (part)
        cut.drawPicture(*part, origin.x() - r.left, origin.y() - r.top, part->width(), part->height());
    else
        qCWarning(lcBoard) << "crop: a frame shows nothing inside the band; it becomes the background";

    const std::optional<PictureFormat> format = pictureFormatFromNumber(frameFormat);
    const PictureFormatEntry& entry = pictureFormatEntry(format.value_or(PictureFormat::bmp));
    const QByteArray bytes = entry.encode ? entry.encode(cut.image()) : encodeBmp(cut.image());
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

namespace {

// The frames being cut, in order. When the job ends early those not started are dropped
// and those under way waited for, each a frame's work at most.
struct CutsUnderWay {
    std::deque<std::pair<int, Task<std::optional<QByteArray>>>> tasks;
    ~CutsUnderWay()
    {
        for (auto& [n, task] : tasks)
            task.requestStop();
        for (auto& [n, task] : tasks)
            task.wait();
    }
};

// Reads the frames in order and cuts them on the executor's pool, a few at a time so memory
// stays bounded whatever the frame count, writing each into the rewrite in order.
JobResult cropEveryFrame(JobContext& job, FrameRewrite& rewrite, const Rect& band, Colour background, int frameFormat)
{
    const int workers = std::clamp(poolWorkers(), 1, 4);
    const size_t window = size_t(workers) + 2;
    CutsUnderWay underWay;
    auto& pending = underWay.tasks;
    int nextToRead = 1;
    for (;;) {
        if (job.stopRequested())
            return JobResult::stopped();
        while (pending.size() < window && nextToRead <= rewrite.count()) {
            const int n = nextToRead++;
            std::optional<QByteArray> bytes = rewrite.readOld(n);
            if (!bytes)
                return JobResult::failed(QStringLiteral("第 %1 帧无法读取：%2").arg(n).arg(rewrite.errorText()));
            pending.emplace_back(n, runTask([picture = std::move(*bytes), band, background,
                                             frameFormat](std::stop_token stop) -> std::optional<QByteArray> {
                                     if (stop.stop_requested())
                                         return std::nullopt;
                                     return cropFramePicture(picture, band, background, frameFormat);
                                 }));
        }
        if (pending.empty())
            return JobResult::done();
        const int n = pending.front().first;
        const std::optional<QByteArray> cut = pending.front().second.get();
        pending.pop_front();
        if (!cut)
            return JobResult::failed(QStringLiteral("第 %1 帧无法处理").arg(n));
        if (!rewrite.write(n, *cut))
            return JobResult::failed(rewrite.errorText());
        job.setProgress(n);
    }
}

} // namespace

bool startFrameCrop(CoreServices& services, FrameDocument& frameDoc, BoardDocument& document, WorkBoards& canvases,
                    const Rect& band, Colour background, std::function<void()> ended)
{
    if (framesBusyFor(services))
        return false;
    FrameStore& store = frameDoc.frameStore;
    if (store.count() == 0)
        return false;
    QString why;
    const std::shared_ptr<FrameRewrite> rewrite = store.beginRewrite(why);
    if (!rewrite) {
        services.prompts->message(QStringLiteral("修改帧失败：%1").arg(why));
        return false;
    }
    const int frameFormat = pictureFormatNumber(frameDoc.frameFormat);
    JobOrder order;
    order.what = QStringLiteral("剪裁所有帧");
    order.maximum = rewrite->count();
    order.frames = &store;
    order.work = [&frameDoc, &document, &canvases, rewrite, band, background, frameFormat](JobContext& job) {
        JobResult result = cropEveryFrame(job, *rewrite, band, background, frameFormat);
        if (!result.ok()) {
            rewrite->discard();
            return result;
        }
        // The one step on the window's thread: the new file takes the store's place.
        QString refused;
        const bool handed = job.onWindow([&] {
            FrameStore& store = frameDoc.frameStore;
            if (!store.adoptRewrite(*rewrite)) {
                refused = rewrite->errorText();
                return;
            }
            const int current = frameDoc.currentFrame;
            if (!document.shapeList.isEmpty() && isFrameBackground(document.shapeList.at(1)) && current >= 1
                && current <= store.count())
                setFrameBackgroundShape(store, document, canvases, current);
        });
        if (!handed) {
            rewrite->discard();
            return JobResult::stopped();
        }
        return refused.isEmpty() ? JobResult::done() : JobResult::failed(refused);
    };
    order.finished = [&services, ended = std::move(ended)](const JobResult& result) {
        if (result.outcome == JobOutcome::failed)
            services.prompts->message(QStringLiteral("修改帧失败：%1").arg(result.reason));
        if (ended)
            ended();
    };
    return services.jobs.start(std::move(order));
}
