// SPDX-License-Identifier: GPL-3.0-or-later
// Frames a job made on its worker go into the frame store a batch at a time: their blocks
// are written on the worker, and their records go into the store with their rows of 帧列表框
// in one piece on the window's thread, so the list always shows exactly the frames the
// store holds, whenever the job stops.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class AnimationFileHost;
class BlockWriter;
class FrameListView;
class FrameStore;
class JobContext;

// How putting a file's frames in place ends, done or not: blocks written that no frame took
// go back, frame 1 is shown (or the emptied board told) and the rows rewritten. On the
// window's thread, once the job's worker writes no more.
void showReplacedFrames(AnimationFileHost& host);

class FrameFeed {
public:
    // The store and the rows must agree when the feed starts (an emptied store and no rows,
    // for a job that replaces the frames). The frames go at the end, or, with `insertAt`
    // 1 .. count(), one after another from that number on: the rows then follow the store
    // in number, each new frame's row shows it, and the rows it moved down keep what they
    // showed until the job's end rewrites them (refreshFrameMarks).
    FrameFeed(JobContext& job, FrameStore& store, FrameListView& view, int insertAt = 0);
    ~FrameFeed();

    // Writes a frame's block (picture bytes as stored) and queues its record (its delay, 0
    // kept as 0, and its digest text when known); the queue is handed over once it is large
    // enough, and the job's progress moves by `progress` once the frame is in. False once
    // the job was stopped or a write failed.
    bool add(QByteArray picture, qint32 delayMs, QString digest = {}, qint64 progress = 1);
    // Hands over what is queued; false as for add().
    bool flush();

    // The store's reason when a frame could not be written (then nothing more is added).
    bool failed() const { return !failure_.isEmpty(); }
    QString failure() const { return failure_; }
    // The frames put into the store so far, and the number of the last one (0 for none);
    // read them on the window's thread once the worker is done.
    int added() const { return added_; }
    int lastAdded() const { return lastAdded_; }

private:
    struct Frame {
        qint64 offset = 0; // of its block, written
        qint64 length = 0;
        qint32 delayMs = 0;
        QString digest;
        qint64 progress = 1;
    };
    // On the window's thread: adds the queued frames from `from` on for a few milliseconds
    // at most (one at least); where it stopped.
    size_t addQueued(size_t from);

    JobContext& job_;
    FrameStore& store_;
    std::unique_ptr<BlockWriter> writer_;
    FrameListView& view_;
    std::vector<Frame> queued_;
    qint64 queuedBytes_ = 0;
    qint64 firstQueuedAt_ = 0;
    QHash<QString, qint32> marks_; // touched only on the window's thread
    QString failure_;
    int insertAt_ = 0; // where the next frame goes; 0 at the end
    int added_ = 0;
    int lastAdded_ = 0;
};
