// SPDX-License-Identifier: GPL-3.0-or-later
// A file of bytes addressed by 64-bit positions, with the operations the frame store
// needs: read and write at a position, delete a byte range, open a gap, truncate.
// Every call reports failure; errorText() says why.
#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

// The bytes a file held when it was mapped, read-only; unmapped when the last holder
// lets go. The file must not be cut short while the map is held.
class ByteFileMap {
public:
    ByteFileMap(const char* data, qint64 size) : data_(data), size_(size) {}
    ~ByteFileMap();
    ByteFileMap(const ByteFileMap&) = delete;
    ByteFileMap& operator=(const ByteFileMap&) = delete;
    const char* data() const { return data_; }
    qint64 size() const { return size_; }
    // Whether [pos, pos + count) lies in the mapped bytes.
    bool holds(qint64 pos, qint64 count) const
    {
        return pos >= 0 && count >= 0 && pos <= size_ && count <= size_ - pos;
    }

private:
    const char* data_;
    qint64 size_;
};

// Starts writing a file's pages to disk while the file is still being written in
// order, so that the flush that ends a save finds little left to write and the disk
// works while we do.
class WriteBehind {
public:
    // `end`: how many bytes the file already holds.
    explicit WriteBehind(int fd, qint64 end = 0, qint64 step = qint64(32) << 20)
        : fd_(fd), step_(step), written_(end), started_(end)
    {
    }
    // `bytes` more were written at the end of the file.
    void wrote(qint64 bytes);

private:
    int fd_;
    qint64 step_;
    qint64 written_;
    qint64 started_;
};

class ByteFile {
public:
    enum class OpenMode {
        CreateNew,    // create; fail when the name is taken (links are never followed)
        OpenOrCreate, // open for reading and writing, create when missing (links are never followed)
    };

    // Bytes moved per step when a range is deleted or a gap opened.
    static constexpr qint64 kMoveChunk = 1 << 20;

    ByteFile() = default;
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;
    ByteFile(ByteFile&& other) noexcept;
    ByteFile& operator=(ByteFile&& other) noexcept;

    bool open(const QString& path, OpenMode mode);
    void close();
    // A second descriptor of the same open file, with an error text of its own, for work on
    // another thread. Not open (its errorText() says why) when none could be made.
    ByteFile duplicate() const;
    bool isOpen() const { return fd_ >= 0; }
    // True when the last failed open failed because the name was taken.
    bool nameTaken() const { return nameTaken_; }

    std::optional<qint64> length();
    bool readAt(qint64 pos, char* data, qint64 count);
    // The whole file mapped for reading in order, so that large reads need no copy.
    // Nothing when the file is empty or cannot be mapped (errorText() says why).
    std::shared_ptr<const ByteFileMap> mapForReading();
    bool writeAt(qint64 pos, const char* data, qint64 count);
    // Appends bytes [pos, pos + count) of this file to the descriptor `outFd` at its
    // current offset, copied inside the kernel where the two files allow it (no trip
    // through our memory), else read and written in pieces.
    bool copyTo(qint64 pos, qint64 count, int outFd);
    bool truncate(qint64 newLength);
    // Gives the disk space of [pos, pos + count) back; the bytes read as zeros afterwards
    // and the file keeps its length. Fails where the file system cannot do it.
    bool punchHole(qint64 pos, qint64 count);
    // Removes `count` bytes at `pos`; the bytes after them move down. The file is cut
    // short only after every byte has moved.
    bool deleteRange(qint64 pos, qint64 count);
    // Opens `count` bytes at `pos`; the bytes from `pos` on move up. The gap's content is
    // unspecified. The file is grown first, so a full disk fails before anything moves.
    bool insertGap(qint64 pos, qint64 count);

    // Bytes [from, to) of the file as it was before a move, now `shift` bytes further on.
    struct Piece {
        qint64 from = 0;
        qint64 to = 0;
        qint64 shift = 0;

        bool operator==(const Piece&) const = default;
    };
    // After deleteRange or insertGap failed: every piece of the old file that still holds
    // its old bytes, and where it lies now. A move that fails part way leaves some bytes
    // moved and some not, and the chunk it stopped on may be half written: old bytes in no
    // piece may have been overwritten. Pieces never overlap, old or new.
    const std::vector<Piece>& survivors() const { return survivors_; }

    // Test seam: the `n`-th read, write or punch from now on (0 = the next) fails with EIO;
    // a failing write puts down the first half of its bytes. Negative: none fails.
    void failReadOrWrite(int n) { failIn_ = n; }
    // Test seam: bytes moved per step (kMoveChunk unless set).
    void setMoveChunk(qint64 bytes) { moveChunk_ = bytes; }

    QString errorText() const { return error_; }

private:
    bool fail(const QString& what, int err);
    // Whether the file is open and [pos, pos + count) is a range at all; else fails `what`.
    bool rangeUsable(const QString& what, qint64 pos, qint64 count);
    bool injectedFailure() { return failIn_ >= 0 && failIn_-- == 0; }
    bool stoppedMovingDown(qint64 pos, qint64 count, qint64 src, qint64 writtenTo, qint64 len);
    bool stoppedMovingUp(qint64 pos, qint64 count, qint64 end, qint64 writtenFrom, qint64 len);

    int fd_ = -1;
    int failIn_ = -1;
    qint64 moveChunk_ = kMoveChunk;
    std::vector<Piece> survivors_;
    bool nameTaken_ = false;
    QString error_;
};
