// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/frame_feed.h"

#include "board/frame_display.h"
#include "board/work_boards.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "core/frame_store.h"
#include "core/jobs.h"
#include "export/animation_file_host.h"
#include "platform/digest.h"

#include <algorithm>
#include <chrono>

namespace {

// A batch is handed over once it holds this many bytes or frames, or once its first frame
// has waited this long, so that the rows keep up with the work.
constexpr qint64 kBatchBytes = qint64(4) << 20;
constexpr size_t kBatchFrames = 64;
constexpr qint64 kBatchWaitMs = 50;
// A piece stops taking frames after this long; the rest go in the next one.
constexpr qint64 kPieceBudgetMs = 20;

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

FrameFeed::FrameFeed(JobContext& job, FrameStore& store, FrameListView& view) : job_(job), store_(store), view_(view) {}

bool FrameFeed::add(QByteArray picture, qint32 delayMs, QString digest, qint64 progress)
{
    if (failed() || job_.stopRequested())
        return false;
    if (queued_.empty())
        firstQueuedAt_ = nowMs();
    // The digest here, not in the window's piece.
    if (digest.isEmpty())
        digest = digestText(picture);
    queuedBytes_ += picture.size();
    queued_.push_back({std::move(picture), delayMs, std::move(digest), progress});
    if (queuedBytes_ < kBatchBytes && queued_.size() < kBatchFrames && nowMs() - firstQueuedAt_ < kBatchWaitMs)
        return true;
    return flush();
}

bool FrameFeed::flush()
{
    size_t next = 0;
    while (next < queued_.size() && !failed()) {
        if (!job_.onWindow([this, &next] { next = addQueued(next); }))
            break;
    }
    const bool all = next == queued_.size();
    queued_.clear();
    queuedBytes_ = 0;
    return all && !failed() && !job_.stopRequested();
}

size_t FrameFeed::addQueued(size_t from)
{
    const qint64 start = nowMs();
    if (marks_.isEmpty())
        for (int i = 1; i <= store_.count(); ++i)
            if (!marks_.contains(store_.frame(i).digest))
                marks_.insert(store_.frame(i).digest, qint32(marks_.size() + 1));
    size_t next = from;
    while (next < queued_.size() && (next == from || nowMs() - start < kPieceBudgetMs)) {
        const Frame& frame = queued_[next];
        if (!store_.addFrame(frame.picture, 0, false, frame.delayMs, frame.digest)) {
            failure_ = store_.errorText();
            if (failure_.isEmpty())
                failure_ = QStringLiteral("写入帧文件失败");
            break;
        }
        ++next;
        const int n = store_.count();
        FrameRecord& record = store_.frame(n);
        // addFrame reads 0 as "the delay box's"; a delay of 0 here is the frame's own.
        record.delayMs = std::max<qint32>(0, frame.delayMs);
        auto mark = marks_.constFind(record.digest);
        if (mark == marks_.constEnd())
            mark = marks_.insert(record.digest, qint32(marks_.size() + 1));
        record.mark = *mark;
        const QString number = QString::number(n);
        if (view_.rowCount() < n)
            view_.appendRow(number);
        view_.setRow(n - 1, number, QString::number(record.delayMs), QString::number(record.mark));
        job_.advance(frame.progress);
    }
    view_.setStatusText(QStringLiteral("帧数：%1").arg(store_.count()));
    return next;
}

void showReplacedFrames(AnimationFileHost& host)
{
    FrameStore& store = host.frames().frameStore;
    WorkBoards& canvases = host.canvases();
    if (store.count() > 0)
        showFramePicture(store, canvases, 1);
    else
        notifyMainBoardChanged(canvases);
    refreshFrameMarks(store, host.frameView(), true);
}
