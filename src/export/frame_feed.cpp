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

// A batch is handed over once its frames' blocks hold this many bytes, or it holds this
// many frames, or once its first frame has waited this long, so that the rows keep up with
// the work.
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

FrameFeed::FrameFeed(JobContext& job, FrameStore& store, FrameListView& view, int insertAt)
    : job_(job), store_(store), writer_(store.blockWriter()), view_(view), insertAt_(std::max(insertAt, 0))
{
}

FrameFeed::~FrameFeed() = default;

bool FrameFeed::add(QByteArray picture, qint32 delayMs, QString digest, qint64 progress)
{
    if (failed() || job_.stopRequested())
        return false;
    if (queued_.empty())
        firstQueuedAt_ = nowMs();
    // The digest and the write here, not in the window's piece.
    if (digest.isEmpty())
        digest = digestText(picture);
    const std::optional<qint64> offset = writer_->write(picture);
    if (!offset) {
        failure_ = QStringLiteral("写入帧文件失败：%1").arg(writer_->errorText());
        flush(); // the frames written before it still go in
        return false;
    }
    queuedBytes_ += picture.size();
    queued_.push_back({*offset, qint64(picture.size()), delayMs, std::move(digest), progress});
    if (queuedBytes_ < kBatchBytes && queued_.size() < kBatchFrames && nowMs() - firstQueuedAt_ < kBatchWaitMs)
        return true;
    return flush();
}

bool FrameFeed::flush()
{
    size_t next = 0;
    while (next < queued_.size()) {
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
        // (Past the end, as when frames before it went meanwhile, it goes at the end.)
        if (insertAt_ > store_.count())
            insertAt_ = 0;
        store_.addWrittenFrame(frame.offset, frame.length, frame.delayMs, frame.digest, insertAt_);
        ++next;
        const int n = insertAt_ > 0 ? insertAt_++ : store_.count();
        ++added_;
        lastAdded_ = n;
        FrameRecord& record = store_.changeFrame(n);
        auto mark = marks_.constFind(record.digest);
        if (mark == marks_.constEnd())
            mark = marks_.insert(record.digest, qint32(marks_.size() + 1));
        record.mark = *mark;
        const QString number = QString::number(n);
        while (view_.rowCount() < store_.count())
            view_.appendRow(QString::number(view_.rowCount() + 1));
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
    store.dropUnrecordedBlocks();
    // The board's new size is told at once; frame 1 follows once it is read.
    notifyMainBoardChanged(canvases);
    if (store.count() > 0)
        showFramePicture(store, canvases, 1);
    refreshFrameMarks(store, host.frameView(), true);
}
