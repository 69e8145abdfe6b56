// SPDX-License-Identifier: GPL-3.0-or-later
// The frame store: one temporary file in the program folder holding every frame's
// picture bytes, and the frame list that says which bytes are which frame.
//
// The file is a sequence of blocks, each a picture followed by the separator "#!%^&$!*",
// in the order they were written (not frame order). New blocks are only appended.
// Invariant: every readable record's bytes [offset, offset + length) are its picture,
// the separator follows them, and no two records share a block.
//
// Blocks never move. Deleting a frame leaves its block's bytes unused: their disk space is
// given back by punching a hole there (they read as zeros afterwards), and unused bytes at
// the end of the file are cut off. A frame given a new picture gets a new block at the end
// and its old block is given back the same way. So no frame command copies the bytes of
// other frames, whatever the store's size; the space goes back either inside the command
// or, once setReclaimInBackground(true) is set, on a worker thread while the commands go on
// (see SpaceReclaimer). Readers go by the records' offsets, never by the layout of the file.
#pragma once

#include "core/space_reclaimer.h"
#include "platform/byte_file.h"
#include "platform/executor.h"
#include "platform/life_mark.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QThread;

inline constexpr char kFrameSeparator[] = "#!%^&$!*";
inline constexpr qint64 kFrameSeparatorSize = 8;

// The delay a delay text stands for: its integer value (truncated; 0 for a text with no
// number), a negative one taken as 0. Every command that takes the frame panel's delay
// box goes through this, and the rows show the delay as stored.
qint32 delayFromText(const QString& text);

struct FrameRecord {
    qint64 offset = 0; // first picture byte in the store file
    qint64 length = 0; // picture bytes, separator not counted
    qint32 delayMs = 0;
    QString digest;  // digest text of the picture bytes
    qint32 mark = 0; // shared by frames with equal digests; 0 until the list is refreshed

    bool operator==(const FrameRecord&) const = default;
};

// Every frame's picture written anew into a second store file beside the store's own. Made
// on the store's thread from the frame list as it is then (FrameStore::beginRewrite); filled
// on any thread, since it reads the old pictures through a descriptor of its own and touches
// nothing else of the store; put in the store's place in one step on the store's thread
// (FrameStore::adoptRewrite). Dropped without that, its file goes and the store is as it was.
class FrameRewrite {
public:
    ~FrameRewrite();
    FrameRewrite(const FrameRewrite&) = delete;
    FrameRewrite& operator=(const FrameRewrite&) = delete;

    // The frames when it was made.
    int count() const { return int(before_.size()); }
    // Frame n's picture as it was. Nothing when it cannot be read (errorText() says why).
    std::optional<QByteArray> readOld(int n);
    // Frame n's new picture, n = 1 .. count() in order. False
    // when it could not be written (errorText() says why).
    bool write(int n, const QByteArray& picture);
    // Gives up: the new file goes (also when dropped without being adopted).
    void discard();
    QString errorText() const { return error_; }

private:
    friend class FrameStore;
    FrameRewrite() = default;

    QString path_; // the new file's
    std::vector<FrameRecord> before_;
    std::vector<FrameRecord> after_;
    ByteFile old_; // the store's file, a descriptor of its own
    ByteFile new_;
    qint64 end_ = 0;
    int next_ = 1; // the next frame write() expects
    QString error_;
};

// Frames' blocks written on a job's worker, ahead of their records: the store's thread then
// only adds the records (FrameStore::addWrittenFrame), so a frame going into the store never
// waits there for the disk. Made and used on the job's worker while the job holds the
// frames, so that nothing else puts a block in the store meanwhile. A block whose record
// never comes (the job stopped between) is given back by FrameStore::dropUnrecordedBlocks.
class BlockWriter {
public:
    // Writes a frame's picture and its separator after the used bytes: where it starts.
    // Nothing when it could not be written (errorText() says why; no more blocks should be
    // written then, and the half block goes with the unrecorded ones).
    std::optional<qint64> write(const QByteArray& picture);
    QString errorText() const { return error_; }

private:
    friend class FrameStore;
    BlockWriter(ByteFile& file, SpaceReclaimer& reclaimer) : file_(file), reclaimer_(reclaimer) {}
    ByteFile& file_; // the store's (nothing else of the store uses it to write meanwhile)
    SpaceReclaimer& reclaimer_;
    std::optional<qint64> placed_; // where the last write went
    QString error_;
};

class FrameLease;

// Frame n's picture bytes as record `r` places them in `file`. Nothing, with `why` saying
// why for the user, when they lie outside the file or cannot be read.
std::optional<QByteArray> readRecordBytes(ByteFile& file, const FrameRecord& r, int n, QString& why);

// The frames as a job found them when it started, for reading on its workers: the records
// copied on the store's thread and a descriptor of the store's file of their own. While the
// job holds the store's lease nobody else gives a block back or replaces the file, so what
// it reads is these frames' pictures. Copies share the records and the descriptor; one
// thread at a time reads through them.
class FrameSnapshot {
public:
    FrameSnapshot() = default; // no frames, no file

    int count() const { return int(frames_->size()); }
    // Frame n, 1 <= n <= count().
    const FrameRecord& frame(int n) const { return frames_->at(size_t(n - 1)); }
    const std::vector<FrameRecord>& frameList() const { return *frames_; }
    // The store's file when the snapshot was taken.
    QString path() const { return path_; }
    // Nothing when the frame's bytes cannot be read (errorText() says why).
    std::optional<QByteArray> readFramePicture(int n) const;
    // The file mapped for reading (see FrameStore::mapForReading).
    std::shared_ptr<const ByteFileMap> mapForReading() const;
    // Appends bytes [pos, pos + count) of the file to `outFd` (see ByteFile::copyTo).
    bool copyStoredBytes(qint64 pos, qint64 count, int outFd) const;
    QString errorText() const { return error_; }
    // Test seam: the snapshot's descriptor, to make its reads fail.
    ByteFile& byteFileForTest() const { return *file_; }

private:
    friend class FrameStore;
    std::shared_ptr<const std::vector<FrameRecord>> frames_ = std::make_shared<const std::vector<FrameRecord>>();
    std::shared_ptr<ByteFile> file_ = std::make_shared<ByteFile>();
    QString path_;
    mutable QString error_;
};

class FrameStore {
public:
    using ErrorReporter = std::function<void(const QString& message)>;

    FrameStore();
    ~FrameStore();
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // Creates the store in `folder` as "LSzsj.lz", or "LSzsj<n>.lz" for the first free
    // n = 1, 2, …; the file is always new, so it starts empty. False when no file could be
    // made (errorText() says why).
    bool create(const QString& folder);
    // Opens the store's file again (reading and writing, created when missing).
    bool reopen();
    // Closes the file and deletes it; the frame list is emptied. The store has no file
    // afterwards: a second call deletes nothing.
    void closeAndDelete();
    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return path_; }
    QString errorText() const { return error_; }

    // Told about every failed file operation on the thread the store was made on, with a
    // message for the user (a job's worker tells its failures in its own way).
    void setErrorReporter(ErrorReporter reporter) { reportError_ = std::move(reporter); }
    // Gives the text of the frame panel's delay box, used when a frame is added with delay 0.
    void setDelayTextSource(std::function<QString()> source) { delayText_ = std::move(source); }
    // Refreshes the marks and rewrites the frame panel's rows (after addFrame with refresh).
    void setRefreshHook(std::function<void()> hook) { refresh_ = std::move(hook); }

    int count() const { return int(frames_.size()); }
    // Frame n, 1 <= n <= count().
    const FrameRecord& frame(int n) const { return frames_.at(size_t(n - 1)); }
    // Frame n's record, to change its delay, digest or mark.
    FrameRecord& changeFrame(int n);
    const std::vector<FrameRecord>& frameList() const { return frames_; }
    // The frames as they are now, for a job's workers (see FrameSnapshot). Not open when no
    // descriptor could be made (its reads fail then, errorText() says why).
    FrameSnapshot snapshot() const;

    // Whether a job holds the store (see FrameLease).
    bool leased() const { return lease_ != nullptr; }

    // Adds a frame with these picture bytes (stored unchanged). insertPosition <= 0 or
    // count() + 1 appends; 1..count() makes the new frame that number; a larger number
    // adds nothing. Delay 0 takes the delay box's text (delayFromText); a negative delay is
    // stored as 0. `digest`, when given, is the picture's digest text already taken. False
    // when nothing was added.
    bool addFrame(const QByteArray& picture, int insertPosition = 0, bool refreshList = false, qint32 delayMs = 0,
                  const QString& digest = {});
    // Nothing when the frame's bytes cannot be read.
    std::optional<QByteArray> readFramePicture(int n);
    // A writer of frames' blocks for a job's worker (see BlockWriter).
    std::unique_ptr<BlockWriter> blockWriter();
    // Adds the frame whose picture of `length` bytes a BlockWriter wrote at `offset`, with
    // its delay (0 kept as 0, a negative one stored as 0) and digest text, where addFrame
    // puts a frame at `insertPosition`. The refresh hook does not run. False when the
    // position is past the end (nothing added).
    bool addWrittenFrame(qint64 offset, qint64 length, qint32 delayMs, QString digest, int insertPosition = 0);
    // Frame n's picture becomes the `length` bytes a BlockWriter wrote at `offset`, as
    // replaceFramePicture gives it new bytes (digest, delay and mark stay).
    bool replaceWithWrittenBlock(int n, qint64 offset, qint64 length);
    // The delay addFrame gives a frame added with `delayMs`: the delay box's for 0.
    qint32 delayFor(qint32 delayMs) const
    {
        return delayMs != 0 ? std::max(0, delayMs) : (delayText_ ? delayFromText(delayText_()) : 0);
    }
    // The bytes after the last frame's block go back: blocks written that no record took,
    // once their writer is done.
    void dropUnrecordedBlocks();
    // Gives frame n new picture bytes, converted to `frameFormat` first when it is not 0.
    // Digest, delay and mark stay as they are.
    bool replaceFramePicture(int n, const QByteArray& picture, int frameFormat);
    // Starts giving every frame a new picture (see FrameRewrite): its file is made beside
    // the store's. Nothing when it could not be made (`why` says why; nothing is reported).
    std::unique_ptr<FrameRewrite> beginRewrite(QString& why);
    // The rewritten file takes the store's place: every readable frame gets its new picture,
    // digests follow the new bytes, and the refresh hook runs. False, with every frame as it
    // was and rewrite.errorText() saying why, when not every frame was written, the frame list
    // changed since beginRewrite, or the new file could not take the store's name. Reports
    // nothing itself.
    bool adoptRewrite(FrameRewrite& rewrite);
    // Removes frame n and gives its block back: 1 when a record was removed, else 0.
    int deleteFrame(int n);
    // Removes these frames (numbers out of range are passed over) in one pass over the
    // list; no other frame's bytes move. How many were removed.
    int deleteFrames(std::vector<int> numbers);
    // Removes every frame and every byte of the file.
    bool clearFrameStore();
    // The store's file becomes these bytes and the frame list these records (their
    // blocks must lie in the bytes). The file is replaced whole or not at all: on a
    // failure nothing changes.
    bool replaceContents(const QByteArray& bytes, std::vector<FrameRecord> frames);
    // True once after the whole list was replaced (emptied, or given other records):
    // rows that showed the list before show none of its frames any more.
    bool takeListReplaced() { return std::exchange(listReplaced_, false); }

    std::optional<qint64> fileLength() { return file_.length(); }
    // The bytes the frames' blocks take, separators included: what a copy of the frames
    // without unused space holds.
    qint64 storedBytes() const;
    // Where the last frame's block (separator included) ends in the file; 0 for no frames.
    qint64 usedEnd() const;

    // Counts the changes after which a block's bytes may read otherwise than when a frame
    // held them: a block given back, the file replaced. A reader on another thread that
    // takes the count before it reads knows, by an equal count once it is back on the
    // store's thread, that what it read is still the frame's picture.
    quint64 blockChanges() const { return blockChanges_; }
    // A descriptor of the store's file of its own, for reading frames' blocks on another
    // thread. Not open when none could be made.
    ByteFile readerForThread() const { return file_.duplicate(); }

    // Whether unused space goes back to the disk on a worker thread while the commands go on
    // (true) or at once inside each operation (false, the default).
    void setReclaimInBackground(bool background);
    // Gives every unused byte's space back now.
    void reclaimSpace();
    // Whether space is still waiting to be given back.
    bool reclaimPending() { return reclaimer_.pending() || emptyingPending(); }
    // The store's file mapped for reading: frame n's picture lies at frame(n).offset,
    // frame(n).length bytes (check with holds()). Valid until the store next changes.
    // Nothing when it cannot be mapped; readFramePicture still works then.
    std::shared_ptr<const ByteFileMap> mapForReading() { return file_.mapForReading(); }
    // Appends bytes [pos, pos + count) of the store's file to the descriptor `outFd`
    // (see ByteFile::copyTo); errorText() says why when it fails.
    bool copyStoredBytes(qint64 pos, qint64 count, int outFd);
    // Watched by requests queued for later that read the store (a frame to be shown).
    const LifeMark& life() const { return life_; }
    // Test seams: the store's file, to make its reads and writes fail; the space's going back.
    ByteFile& byteFileForTest() { return file_; }
    SpaceReclaimer& reclaimerForTest() { return reclaimer_; }

private:
    friend class FrameLease;
    // Stops the program, in builds that check, when a job holds the store and this call is
    // not one of the job's own pieces: a command changing the frames forgot framesBusyFor.
    void mayChange(const char* what) const;
    bool failed(const QString& message);
    std::optional<qint64> appendBlock(const QByteArray& picture, const QString& failure);
    bool inRange(int n) const { return n >= 1 && n <= count(); }
    // Marks the unused bytes after the last block to be cut off.
    void trimUnusedTail();
    // The old file goes; its space is given back before it is closed.
    void retire(ByteFile&& old);

    ByteFile file_;
    QString path_;
    QString error_;
    std::vector<FrameRecord> frames_;
    ErrorReporter reportError_;
    // The thread the store was made on: only there are failures reported.
    QThread* thread_ = QThread::currentThread();
    std::function<QString()> delayText_;
    std::function<void()> refresh_;
    bool listReplaced_ = false;
    quint64 blockChanges_ = 0;
    FrameLease* lease_ = nullptr;

    // Old store files being emptied, then closed, each a task of the executor's pool: where
    // the disk discards freed blocks, cutting a large file short can wait on the file
    // system for hundreds of milliseconds at a time.
    std::vector<Task<void>> emptying_;
    bool emptyingPending();
    void joinEmptying();
    bool reclaimInBackground_ = false;
    LifeMark life_;
    // Declared last: its worker stops before the rest goes.
    SpaceReclaimer reclaimer_{file_};
};

// Whether this build stops at a change of a leased store by someone else (Debug builds,
// the sanitizer builds among them).
#ifdef NDEBUG
inline constexpr bool kFrameLeaseChecked = false;
#else
inline constexpr bool kFrameLeaseChecked = true;
#endif

// A running job's hold on the frame store (JobOrder::frames): while it is held, the store
// changes only in the job's own pieces on the store's thread (JobContext::onWindow). Every
// other command refuses to run meanwhile (framesBusyFor); one that forgot to ask stops a
// build that checks (kFrameLeaseChecked) at the change instead of racing the job's workers.
class FrameLease {
public:
    explicit FrameLease(FrameStore& store);
    ~FrameLease();
    FrameLease(const FrameLease&) = delete;
    FrameLease& operator=(const FrameLease&) = delete;

    // For its lifetime, calls on the store's thread are the holder's: a piece of the job.
    class Holding {
    public:
        explicit Holding(FrameLease* lease) : lease_(lease)
        {
            if (lease_)
                ++lease_->holding_;
        }
        ~Holding()
        {
            if (lease_)
                --lease_->holding_;
        }
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;

    private:
        FrameLease* lease_;
    };

private:
    friend class FrameStore;
    FrameStore* store_;
    std::atomic<int> holding_{0};
};
