// SPDX-License-Identifier: GPL-3.0-or-later
// The disk space of the frame store's unused bytes going back: a block no frame uses any
// more gets a hole punched in it, and the unused end of the file is cut off. Either at once,
// inside the operation that freed them, or on a worker thread of its own while the frame
// commands go on: where the disk discards freed blocks at once, one punch or cut can wait on
// the file system for hundreds of milliseconds, and a store of gigabytes has many of them.
//
// The store only ever appends blocks, at the place place() gives. The worker takes one piece
// of the unused bytes at a time (at most kPiece bytes) and works on it without the lock;
// place() never gives out a byte of that piece, nor of anything still to be given back. The
// end of the file is cut only once the bytes to cut are holes already (so the cut is quick),
// never below a placed block, and while it is under way place() gives out only bytes below
// it, or waits for it. A frame's block is therefore never punched or cut, whatever order the
// worker and the store's thread run in, and the store's thread waits for the file system
// only then: the lock is never held across a punch or a cut.
#pragma once

#include "platform/byte_file.h"
#include "platform/executor.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class SpaceReclaimer {
public:
    // Bytes given back in one step: each one a few tens of milliseconds at most even where
    // the disk discards freed blocks at once.
    static constexpr qint64 kPiece = qint64(8) << 20;

    // `file` is the store's own file (its descriptor may change: see fileChanged()).
    explicit SpaceReclaimer(ByteFile& file) : storeFile_(file) {}
    ~SpaceReclaimer();
    SpaceReclaimer(const SpaceReclaimer&) = delete;
    SpaceReclaimer& operator=(const SpaceReclaimer&) = delete;

    // The store's file was opened, replaced or closed: what was pending for the old one is
    // forgotten (the old file is emptied by whoever retires it).
    void fileChanged();
    // Whether space goes back on the worker thread (true) or at once, inside reclaim().
    // Turning it off first gives back everything pending.
    void setInBackground(bool background);

    // Where a block of `count` bytes goes: after the last used byte (reusing the unused end
    // when it can), or, when the piece of the unused end being given back is in the way,
    // after the file's end. Nothing of [place, place + count) is given back from then on.
    // Nothing when the file's length cannot be read.
    std::optional<qint64> place(qint64 count);
    // Writing the block placed at `at` failed: its bytes, and every byte after them, are unused.
    void unplace(qint64 at);
    // The bytes [pos, pos + count) are no frame's any more.
    void release(qint64 pos, qint64 count);
    // The bytes from `usedEnd` to the end of the file are no frame's (the last blocks went).
    void cutFrom(qint64 usedEnd);

    // Starts giving back what is pending: wakes the worker, or, when not in the background,
    // gives everything back before it returns.
    void reclaim();
    // Gives back everything pending before it returns (waiting for the worker).
    void reclaimNow();
    // Whether space is still waiting to be given back.
    bool pending();

    // Test seams: the worker sleeps this long before each punch and cut, and pieces are this
    // large.
    void slowDownForTest(std::chrono::microseconds pause)
    {
        const std::lock_guard lock(mutex_);
        pause_ = pause;
    }
    void setPieceForTest(qint64 bytes)
    {
        const std::lock_guard lock(mutex_);
        piece_ = bytes;
    }

private:
    struct Range {
        qint64 pos = 0;
        qint64 count = 0;
    };
    bool hasWork() const { return !ranges_.empty() || cutTo_.has_value(); }
    bool background() const { return worker_.valid() && workerFile_ && workerFile_->isOpen(); }
    // Gives back one piece of `file`; the lock is let go while the piece is punched.
    void step(ByteFile& file, std::unique_lock<std::mutex>& lock);
    void run();
    void warnOnce(const QString& what, const ByteFile& file);

    ByteFile& storeFile_; // used on the store's thread, and by a job's BlockWriter while the job holds the frames
    std::mutex mutex_;
    std::condition_variable wake_;  // work for the worker, or time to stop
    std::condition_variable idle_;  // a piece was done
    std::vector<Range> ranges_;     // unused blocks still holding disk space
    std::optional<qint64> cutTo_;   // the file's bytes from here on are unused
    std::optional<Range> working_;  // the piece being given back, the lock let go
    std::optional<qint64> cutting_; // the end being cut off here, the lock let go
    quint64 cuttingGeneration_ = 0;
    quint64 workingGeneration_ = 0;        // of the file it is in
    quint64 generation_ = 0;               // which file of the store the pending work is for
    std::shared_ptr<ByteFile> workerFile_; // the worker's own descriptor of the store's file
    // A thread of its own rather than the pool's: it lives as long as space goes back in
    // the background, waiting for the store to free some.
    Task<void> worker_;
    bool stop_ = false;
    bool warned_ = false;
    qint64 piece_ = kPiece;
    std::chrono::microseconds pause_{0};
};
