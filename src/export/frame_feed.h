// SPDX-License-Identifier: GPL-3.0-or-later
// Frames a job made on its worker go into the frame store a batch at a time, each batch
// with its rows of 帧列表框 in one piece on the window's thread: the list always shows
// exactly the frames the store holds, whenever the job stops.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

class AnimationFileHost;
class FrameListView;
class FrameStore;
class JobContext;

// How putting a file's frames in place ends, done or not: frame 1 shown under the shapes
// (or the emptied board told) and the rows rewritten. On the window's thread.
void showReplacedFrames(AnimationFileHost& host);

class FrameFeed {
public:
    // The store and the rows must agree when the feed starts (an emptied store and no rows,
    // for a job that replaces the frames).
    FrameFeed(JobContext& job, FrameStore& store, FrameListView& view);

    // Queues a frame (picture bytes as stored, its delay, 0 kept as 0, and its digest
    // text when known); the queue is handed over once it is large enough, and the job's
    // progress moves by `progress` once the frame is in. False once the job was stopped
    // or a write failed.
    bool add(QByteArray picture, qint32 delayMs, QString digest = {}, qint64 progress = 1);
    // Hands over what is queued; false as for add().
    bool flush();

    // The store's reason when a frame could not be written (then nothing more is added).
    bool failed() const { return !failure_.isEmpty(); }
    QString failure() const { return failure_; }

private:
    struct Frame {
        QByteArray picture;
        qint32 delayMs = 0;
        QString digest;
        qint64 progress = 1;
    };
    // On the window's thread: adds the queued frames from `from` on for a few milliseconds
    // at most (one at least); where it stopped.
    size_t addQueued(size_t from);

    JobContext& job_;
    FrameStore& store_;
    FrameListView& view_;
    std::vector<Frame> queued_;
    qint64 queuedBytes_ = 0;
    qint64 firstQueuedAt_ = 0;
    QHash<QString, qint32> marks_; // touched only on the window's thread
    QString failure_;
};
