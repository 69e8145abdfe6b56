// SPDX-License-Identifier: GPL-3.0-or-later
// A file of bytes addressed by 64-bit positions, with the operations the frame store
// needs: read and write at a position, delete a byte range, open a gap, truncate.
// Every call reports failure; errorText() says why.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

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
    bool isOpen() const { return fd_ >= 0; }
    // True when the last failed open failed because the name was taken.
    bool nameTaken() const { return nameTaken_; }

    std::optional<qint64> length();
    bool readAt(qint64 pos, char* data, qint64 count);
    bool writeAt(qint64 pos, const char* data, qint64 count);
    bool truncate(qint64 newLength);
    // Removes `count` bytes at `pos`; the bytes after them move down.
    bool deleteRange(qint64 pos, qint64 count);
    // Opens `count` bytes at `pos`; the bytes from `pos` on move up. The gap's content is
    // unspecified. The file is grown first, so a full disk fails before anything moves.
    bool insertGap(qint64 pos, qint64 count);

    QString errorText() const { return error_; }

private:
    bool fail(const QString& what, int err);

    int fd_ = -1;
    bool nameTaken_ = false;
    QString error_;
};
