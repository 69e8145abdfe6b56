// SPDX-License-Identifier: GPL-3.0-or-later
// Recorded pictures on their way into the frame store. The recording tick only grabs the
// screen and hands the picture on; workers on the executor's pool draw the pointer in, compare the
// picture with the one captured before it, encode it in the recording's format and take
// its digest. The results come back in capture order, whatever order the workers finish
// in, and the tick (or the end of the recording) stores them. At most capacity()
// pictures are in flight, so memory stays flat however far the workers fall behind.
#pragma once

#include "core/picture_format.h"
#include "platform/canvas.h"
#include "platform/executor.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The picture's bytes in `format` (as captured: BMP). A format that fails to encode
// gives the BMP bytes.
QByteArray encodeRecordedPicture(const QImage& picture, PictureFormat format);

// True when both pictures have the same size and the same pixels.
bool samePixels(const QImage& a, const QImage& b);

// The pointer drawn into a recorded picture, as the composite board does it: the picture
// is laid on a board of `boardSize` filled with `background`, the cursor drawn unscaled
// with its top-left corner at `at`, and the board's picture is the frame.
struct CursorOverlay {
    QImage cursor;
    QPoint at;
    QSize boardSize;
    Colour background = 0;
    bool operator==(const CursorOverlay& o) const
    {
        return at == o.at && boardSize == o.boardSize && background == o.background
               && cursor.cacheKey() == o.cursor.cacheKey();
    }
};
QImage drawCursorOver(const QImage& picture, const CursorOverlay& overlay);

// A grabbed picture that covers only part of the recording's frame (the rest lay off
// the screen or off the recorded window): the frame is `size` filled with `background`,
// the picture drawn unscaled with its top-left corner at `at`.
struct FramePlacement {
    QSize size;
    QPoint at;
    QRgb background = 0;
    bool operator==(const FramePlacement&) const = default;
};
QImage placeInFrame(const QImage& picture, const FramePlacement& placement);

// One capture handed to the workers.
struct CaptureJob {
    QImage picture;                          // as grabbed
    std::optional<FramePlacement> placement; // the frame it is placed in, when it is not the whole frame
    std::optional<CursorOverlay> cursor;     // drawn in when set
    qint64 elapsedMs = 0;                    // the recording time this capture accounts for
    int frameFormat = 0;                     // picture format number (录制格式框's item)
};

// What the workers made of one capture.
struct RecordedPicture {
    qint64 elapsedMs = 0;
    bool duplicate = false; // the same frame as the capture before it: nothing encoded
    QByteArray bytes;       // the frame's bytes in the recording's format
    QString digest;         // digest text of `bytes`
};

// What the frames a recording has stored so far leave for the next one: the recording
// time no frame has taken yet, the last stored frame's bytes (a picture with the same
// bytes is the same frame) and how many bytes were stored in all. Used on the owner's
// thread only.
class StoredFrames {
public:
    // Nothing stored, no time pending: a recording starts.
    void reset();
    // A finished picture's time, owed to the next frame stored.
    void addTime(qint64 ms) { pendingDelayMs_ += ms; }
    qint64 pendingDelayMs() const { return pendingDelayMs_; }
    // True when `picture` has the bytes of the last stored frame.
    bool sameAsLast(const RecordedPicture& picture) const;
    // `picture` was stored with the pending time as its delay: it is the last frame now.
    void stored(RecordedPicture&& picture);
    double recordedBytes() const { return recordedBytes_; }

private:
    qint64 pendingDelayMs_ = 0;
    QByteArray lastBytes_;
    QString lastDigest_;
    double recordedBytes_ = 0;
};

class RecordPipeline {
public:
    // At most `workers` captures worked on at once, each on a worker of the executor's
    // pool (0: one fewer than the pool's workers, at least one).
    explicit RecordPipeline(int workers = 0);
    RecordPipeline(const RecordPipeline&) = delete;
    RecordPipeline& operator=(const RecordPipeline&) = delete;
    ~RecordPipeline();

    // Called on a pool worker whenever a result is ready; the owner passes it on to
    // its own thread. Once this returns, the old notifier is not called any more.
    void setResultNotifier(std::function<void()> notify);

    // Forgets the last capture, the results still to come and the frames stored: the
    // next capture is compared with nothing. `pictureSize` bounds how many pictures may
    // be in flight.
    void restart(QSize pictureSize);
    // The frames stored from the results so far.
    StoredFrames& stored() { return stored_; }
    const StoredFrames& stored() const { return stored_; }
    int workerCount() const { return workers_; }
    // How many captures may be in flight at once.
    int capacity() const;
    int inFlight() const;
    bool full() const { return inFlight() >= capacity(); }

    // Hands a capture to the workers. The caller checks full() first; a capture
    // submitted while full waits for room.
    void submit(CaptureJob job);
    // The next result in capture order: only once it is ready, unless `wait`.
    std::optional<RecordedPicture> takeNext(bool wait);
    // Waits for the captures in flight and drops their results.
    void discard();
    // Blocks until every capture in flight is finished (their results stay to be taken).
    void waitAll();
    // Test seam: while held, the workers start nothing new (as when they fall behind),
    // across restart() too, so that a recording's first capture can be held.
    void holdWorkers(bool hold);

private:
    struct Slot {
        CaptureJob job;
        QImage previous; // the capture before it, as grabbed
        std::optional<FramePlacement> previousPlacement;
        std::optional<CursorOverlay> previousCursor;
        bool hasPrevious = false;
        bool started = false;
        bool done = false;
        RecordedPicture result;
    };
    // Under mutex_: how many of `wanted` more tasks may work on the captures not started
    // yet (at most workers_ at once); they count as working from now on.
    int moreWorkers(int wanted);
    // Without the lock (a task may start at once): hands the pool `count` such tasks.
    void startWorkers(int count);
    // A pool task: works on the captures not started yet, one after another, until there
    // are none (or the workers are held, or the pipeline goes).
    void work();
    static RecordedPicture make(const Slot& slot);

    mutable std::mutex mutex_;
    std::condition_variable finished_;        // the owner: a slot was done
    std::deque<std::shared_ptr<Slot>> slots_; // in capture order
    bool stopping_ = false;
    bool held_ = false;
    QImage lastPicture_;
    std::optional<FramePlacement> lastPlacement_;
    std::optional<CursorOverlay> lastCursor_;
    bool hasLast_ = false;
    int capacity_ = 2;
    StoredFrames stored_; // the owner's thread only
    std::mutex notifyMutex_;
    std::function<void()> notify_;
    int workers_ = 1;
    int working_ = 0;               // pool tasks handed over and not yet ended, under mutex_
    std::vector<Task<void>> tasks_; // their handles, on the owner's thread only (those ended go as new ones come)
};
