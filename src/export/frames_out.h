// SPDX-License-Identifier: GPL-3.0-or-later
// The one write loop of the animation formats. Each format is a sink (its file begun,
// every frame added with its delay, its file ended); the loop owns the rest: the output
// file (written to a temporary beside it and put in its place only when everything
// succeeded), reading the frames in list order and making them ready a few ahead on other
// threads, the stop and the progress.
#pragma once

#include "core/frame_store.h"
#include "core/jobs.h"
#include "platform/executor.h"

#include <QImage>
#include <QRgb>
#include <QSaveFile>
#include <QSize>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class WriteResult {
    saved,
    failed,  // nothing was left at the path
    stopped, // the stop came first; nothing was left at the path
};

// What a write is told and tells while it runs (on the thread that writes).
struct WriteHooks {
    // Once requested, the write ends within a frame's reading or adding, leaving no file.
    StopToken stop;
    // Steps done so far out of `total` (may be empty): 0 at the start, then one a frame
    // of every pass over the frames.
    std::function<void(qint64 done, qint64 total)> progress;
};

// "第 n 帧无法读取或解码": what a write that ends at frame n says when the frame's picture
// cannot be read from the store, is not a whole picture or does not decode. No frame goes
// into a file in place of another.
QString unusableFrameText(int n);

// The picture as an RGB32 image of `size`: drawn at the top left over `background`
// when its own size differs. A null image when it cannot be read or decoded.
QImage framePictureAt(const std::optional<QByteArray>& picture, QSize size, QRgb background);

// The size of the first frame whose picture can be read; `fallback` when none can.
QSize firstFrameSize(FrameStore& store, QSize fallback);

// Results made on the pool's workers a few ahead of the one being taken, in order. What
// makes frame n's result is asked for here, in order, as its turn comes (a read of the
// store happens then). Results still being made when this goes (after a stop) are left to
// end on their own, not waited for; those not started yet are not made at all.
template <typename T>
class FramesAhead {
public:
    // The work that makes frame n's result on another thread; empty: T{} at once.
    using Start = std::function<std::function<T()>(int n)>;
    static constexpr int kDefaultAhead = 3;

    FramesAhead(int count, Start start, StopToken stop, int ahead = kDefaultAhead)
        : count_(count), ahead_(std::max(1, ahead)), start_(std::move(start)), stop_(std::move(stop))
    {
    }
    ~FramesAhead()
    {
        for (Task<T>& work : working_)
            work.requestStop();
    }
    FramesAhead(const FramesAhead&) = delete;
    FramesAhead& operator=(const FramesAhead&) = delete;

    // Frame n's result, frames taken in order from 1; nothing when the stop comes first.
    std::optional<T> take(int n)
    {
        while (next_ <= count_ && next_ <= n + ahead_) {
            std::function<T()> work = start_(next_);
            if (work)
                working_.push_back(runTask(
                    [work = std::move(work)](std::stop_token stop) { return stop.stop_requested() ? T{} : work(); }));
            else
                working_.emplace_back(); // T{} at once
            ++next_;
        }
        if (working_.empty())
            return std::nullopt;
        Task<T>& first = working_.front();
        do {
            if (stop_.stopRequested())
                return std::nullopt;
        } while (first.valid() && !first.waitFor(std::chrono::milliseconds(10)));
        std::optional<T> out;
        out.emplace(first.valid() ? first.get() : T{});
        working_.pop_front();
        return out;
    }

private:
    int count_;
    int ahead_;
    Start start_;
    StopToken stop_;
    std::deque<Task<T>> working_; // not valid: T{}
    int next_ = 1;
};

// One output format's writer as the write loop drives it. `Frame` is what a frame's
// picture becomes on the read-ahead threads before the sink takes it.
template <typename Frame>
class AnimationSink {
public:
    // Runs on a read-ahead thread with a frame's picture as stored (nothing when it
    // cannot be read). It holds its own copies of what it uses: after a stop it ends on
    // its own, when the sink may be gone.
    using Prepare = std::function<Frame(std::optional<QByteArray> picture)>;
    // Makes a frame kept from the first pass ready for add(), on a read-ahead thread
    // (the same rule).
    using Ready = std::function<Frame(Frame kept)>;

    virtual ~AnimationSink() = default;

    virtual Prepare prepare() const = 0;
    // Frames the sink takes from the store by itself: they are neither read nor prepared
    // here, and add() gets Frame{} for them.
    virtual bool readsItself(int /*n*/) const { return false; }
    // Frames that do not go into the file at all (their time goes on in the sink's own
    // way): neither read, prepared, surveyed nor added; the progress still counts them.
    virtual bool leftOut(int /*n*/) const { return false; }

    // True: every frame goes through survey() first, before the file is begun (GIF: the
    // clip's palette). That pass counts in the progress as much as the writing.
    virtual bool surveys() const { return false; }
    // Frames made ready at once for that pass.
    virtual int surveyAhead() const { return FramesAhead<Frame>::kDefaultAhead; }
    // Frame n in the first pass. What comes back is kept for the writing pass and handed
    // to readyKept() there, instead of reading and preparing the frame again. Setting
    // errorText here ends the write as failed.
    virtual std::optional<Frame> survey(int /*n*/, Frame /*frame*/) { return std::nullopt; }
    virtual Ready readyKept() const
    {
        return [](Frame kept) { return kept; };
    }

    // The file's head. False, with errorText, when the file cannot be begun.
    virtual bool begin(QSaveFile& file) = 0;
    // Frame n (1, 2, … in list order) with its delay in milliseconds.
    virtual bool add(int n, Frame frame, qint32 delayMs) = 0;
    // The file's end: what follows the frames. The loop puts the file in place after it.
    virtual bool finish() = 0;
    // After a stop or a failure: work of the sink's own still under way is left to end on
    // its own instead of being waited for.
    virtual void abandon() {}

    // Why the step that returned false failed.
    QString errorText;
};

// Writes frames 1..count of the store through `sink` to `path`: read in list order on
// this thread, prepared on others, handed to the sink in order. The file is written beside
// `path` and renamed onto it only when every step succeeded: a failed or stopped write
// leaves no new file, and a file that was at `path` before stays as it was.
template <typename Frame>
WriteResult writeAnimation(FrameStore& store, AnimationSink<Frame>& sink, const QString& path, const WriteHooks& hooks,
                           QString* errorText = nullptr)
{
    const int count = store.count();
    const qint64 total = std::max<qint64>(1, qint64(count) * (sink.surveys() ? 2 : 1));
    qint64 done = 0;
    const auto advance = [&] {
        ++done;
        if (hooks.progress)
            hooks.progress(done, total);
    };
    if (hooks.progress)
        hooks.progress(0, total);

    QSaveFile file(path);
    // Frames the first pass keeps for the writing pass.
    std::vector<std::optional<Frame>> kept(size_t(count) + 1);
    const auto end = [&](WriteResult result, const QString& why = {}) {
        sink.abandon();
        file.cancelWriting();
        // Giving back the memory of many large frames takes a while too: a worker does it.
        if (sink.surveys())
            runTask([dropped = std::move(kept)] {});
        // A step that failed because it saw the stop ends the write as stopped.
        if (result == WriteResult::failed && hooks.stop.stopRequested())
            result = WriteResult::stopped;
        if (result == WriteResult::failed && errorText)
            *errorText = why.isEmpty() ? QStringLiteral("未知错误") : why;
        return result;
    };
    if (!file.open(QIODevice::WriteOnly))
        return end(WriteResult::failed, file.errorString());

    const typename AnimationSink<Frame>::Prepare prepare = sink.prepare();
    const auto readAndPrepare = [&](int n) -> std::function<Frame()> {
        if (sink.leftOut(n))
            return {};
        return [prepare, picture = store.readFramePicture(n)] { return prepare(picture); };
    };
    if (sink.surveys()) {
        FramesAhead<Frame> frames(count, readAndPrepare, hooks.stop, sink.surveyAhead());
        for (int n = 1; n <= count; ++n) {
            std::optional<Frame> frame = frames.take(n);
            if (!frame)
                return end(WriteResult::stopped);
            if (!sink.leftOut(n))
                kept[size_t(n)] = sink.survey(n, std::move(*frame));
            if (!sink.errorText.isEmpty())
                return end(WriteResult::failed, sink.errorText);
            advance();
        }
    }
    if (hooks.stop.stopRequested())
        return end(WriteResult::stopped);
    if (!sink.begin(file))
        return end(WriteResult::failed, sink.errorText);

    const typename AnimationSink<Frame>::Ready ready = sink.readyKept();
    FramesAhead<Frame> frames(
        count,
        [&](int n) -> std::function<Frame()> {
            if (std::optional<Frame>& frame = kept[size_t(n)]) {
                std::function<Frame()> work = [ready, frame = std::move(*frame)] { return ready(frame); };
                frame.reset();
                return work;
            }
            if (sink.readsItself(n) || sink.leftOut(n))
                return {};
            return readAndPrepare(n);
        },
        hooks.stop);
    for (int n = 1; n <= count; ++n) {
        if (hooks.stop.stopRequested())
            return end(WriteResult::stopped);
        if (n > store.count())
            return end(WriteResult::failed, QStringLiteral("frame %1 is gone").arg(n));
        std::optional<Frame> frame = frames.take(n);
        if (!frame)
            return end(WriteResult::stopped);
        if (!sink.leftOut(n) && !sink.add(n, std::move(*frame), store.frame(n).delayMs))
            return end(WriteResult::failed, sink.errorText);
        advance();
    }
    if (!sink.finish())
        return end(WriteResult::failed, sink.errorText);
    if (hooks.stop.stopRequested())
        return end(WriteResult::stopped);
    if (!file.commit())
        return end(WriteResult::failed, file.errorString());
    return WriteResult::saved;
}
