// SPDX-License-Identifier: GPL-3.0-or-later
// The frame store: one temporary file in the program folder holding every frame's
// picture bytes, and the frame list that says which bytes are which frame.
//
// The file is a plain sequence of blocks, each a picture followed by the separator
// "#!%^&$!*", in the order they were written (not frame order). New blocks are only
// appended. Invariant: every readable record's bytes [offset, offset + length) are its
// picture, the separator follows them, and no two records share a block.
//
// Deleting a block or resizing one moves the bytes after it. When the disk fails part way
// through such a move, each record follows its block to wherever it now lies, and a frame
// whose block was torn stays in the list (numbers do not shift under a caller) but is
// unreadable until it is given a new picture. Bytes no record owns may stay behind.
#pragma once

#include "platform/byte_file.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

inline constexpr char kFrameSeparator[] = "#!%^&$!*";
inline constexpr qint64 kFrameSeparatorSize = 8;

struct FrameRecord {
    qint64 offset = 0;   // first picture byte in the store file
    qint64 length = 0;   // picture bytes, separator not counted
    qint32 delayMs = 0;
    QString digest;      // digest text of the picture bytes
    qint32 mark = 0;     // shared by frames with equal digests; 0 until the list is refreshed
    bool unreadable = false; // its block was torn by a failed move; offset means nothing

    bool operator==(const FrameRecord&) const = default;
};

class FrameStore {
public:
    using ErrorReporter = std::function<void(const QString& message)>;

    FrameStore() = default;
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

    // Told about every failed file operation, with a message for the user.
    void setErrorReporter(ErrorReporter reporter) { reportError_ = std::move(reporter); }
    // Gives the text of the frame panel's delay box, used when a frame is added with delay 0.
    void setDelayTextSource(std::function<QString()> source) { delayText_ = std::move(source); }
    // Refreshes the marks and rewrites the frame panel's rows (after addFrame with refresh).
    void setRefreshHook(std::function<void()> hook) { refresh_ = std::move(hook); }

    int count() const { return int(frames_.size()); }
    // Frame n, 1 <= n <= count().
    const FrameRecord& frame(int n) const { return frames_.at(size_t(n - 1)); }
    FrameRecord& frame(int n) { return frames_.at(size_t(n - 1)); }
    const std::vector<FrameRecord>& frameList() const { return frames_; }

    // Adds a frame with these picture bytes (stored unchanged). insertPosition <= 0 or
    // count() + 1 appends; 1..count() makes the new frame that number; a larger number
    // adds nothing. Delay 0 takes the delay box's text. `digest`, when given, is the
    // picture's digest text already taken. False when nothing was added.
    bool addFrame(const QByteArray& picture, int insertPosition = 0, bool refreshList = false, qint32 delayMs = 0,
                  const QString& digest = {});
    // Nothing for an unreadable frame.
    std::optional<QByteArray> readFramePicture(int n);
    // Gives frame n new picture bytes, converted to `frameFormat` first when it is not 0.
    // Digest, delay and mark stay as they are. An unreadable frame gets a new block and is
    // readable again.
    bool replaceFramePicture(int n, const QByteArray& picture, int frameFormat);
    // Gives every readable frame the bytes `produce(n)` returns, n = 1 .. count() in
    // order, written into a new store file that takes the old one's place only once every
    // frame is in it; digests follow the new bytes and marks are refreshed. When `produce`
    // gives nothing or a write fails, every frame keeps its old picture and false comes back.
    // Unreadable frames are left out (produce is not asked) and stay unreadable.
    bool rewriteAllFrames(const std::function<std::optional<QByteArray>(int n)>& produce);
    // Removes frame n and its block: 1 when a record was removed, else 0. When the move
    // fails after the frame's own bytes were overwritten, the record goes all the same.
    int deleteFrame(int n);
    // Removes every frame and every byte of the file.
    bool clearFrameStore();
    // The store's file becomes these bytes and the frame list these records (their
    // blocks must lie in the bytes). The file is replaced whole or not at all: on a
    // failure nothing changes.
    bool replaceContents(const QByteArray& bytes, std::vector<FrameRecord> frames);
    // Adds `delta` to the offset of every readable record whose offset is greater than `offset`.
    void shiftFrameOffsets(qint64 offset, qint64 delta);

    std::optional<qint64> fileLength() { return file_.length(); }
    // The store's file mapped for reading: frame n's picture lies at frame(n).offset,
    // frame(n).length bytes (check with holds()). Valid until the store next changes.
    // Nothing when it cannot be mapped; readFramePicture still works then.
    std::shared_ptr<const ByteFileMap> mapForReading() { return file_.mapForReading(); }
    // Appends bytes [pos, pos + count) of the store's file to the descriptor `outFd`
    // (see ByteFile::copyTo); errorText() says why when it fails.
    bool copyStoredBytes(qint64 pos, qint64 count, int outFd);
    // Test seam: the store's file, to make its reads and writes fail.
    ByteFile& byteFileForTest() { return file_; }

private:
    bool failed(const QString& message);
    std::optional<qint64> appendBlock(const QByteArray& picture, const QString& failure);
    void followFailedMove();
    bool inRange(int n) const { return n >= 1 && n <= count(); }

    ByteFile file_;
    QString path_;
    QString error_;
    std::vector<FrameRecord> frames_;
    ErrorReporter reportError_;
    std::function<QString()> delayText_;
    std::function<void()> refresh_;
};
