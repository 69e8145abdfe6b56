// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/byte_file.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <limits>
#include <vector>

ByteFile::~ByteFile()
{
    close();
}

ByteFile::ByteFile(ByteFile&& other) noexcept
    : fd_(other.fd_), failIn_(other.failIn_), moveChunk_(other.moveChunk_), survivors_(std::move(other.survivors_)),
      nameTaken_(other.nameTaken_), error_(std::move(other.error_))
{
    other.fd_ = -1;
}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        failIn_ = other.failIn_;
        moveChunk_ = other.moveChunk_;
        survivors_ = std::move(other.survivors_);
        nameTaken_ = other.nameTaken_;
        error_ = std::move(other.error_);
        other.fd_ = -1;
    }
    return *this;
}

bool ByteFile::fail(const QString& what, int err)
{
    error_ = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
    return false;
}

bool ByteFile::rangeUsable(const QString& what, qint64 pos, qint64 count)
{
    if (fd_ < 0)
        return fail(what, EBADF);
    if (pos < 0 || count < 0)
        return fail(what, EINVAL);
    return true;
}

bool ByteFile::open(const QString& path, OpenMode mode)
{
    close();
    nameTaken_ = false;
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    if (mode == OpenMode::CreateNew)
        flags |= O_EXCL;
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        // O_NOFOLLOW on an existing link gives ELOOP: the name is taken all the same.
        nameTaken_ = (err == EEXIST || err == ELOOP);
        return fail(QStringLiteral("open %1").arg(path), err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno ? errno : EINVAL;
        ::close(fd);
        return fail(QStringLiteral("open %1: not a regular file").arg(path), err);
    }
    fd_ = fd;
    error_.clear();
    return true;
}

ByteFile ByteFile::duplicate() const
{
    ByteFile copy;
    if (fd_ < 0) {
        copy.fail(QStringLiteral("duplicate"), EBADF);
        return copy;
    }
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        copy.fail(QStringLiteral("duplicate"), errno);
        return copy;
    }
    copy.fd_ = fd;
    return copy;
}

void ByteFile::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::optional<qint64> ByteFile::length()
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        fail(QStringLiteral("length"), fd_ < 0 ? EBADF : errno);
        return std::nullopt;
    }
    return qint64(st.st_size);
}

ByteFileMap::~ByteFileMap()
{
    if (size_ > 0)
        ::munmap(const_cast<char*>(data_), size_t(size_));
}

std::shared_ptr<const ByteFileMap> ByteFile::mapForReading()
{
    const std::optional<qint64> size = length();
    if (!size)
        return nullptr;
    if (*size == 0) {
        error_ = QStringLiteral("map: the file is empty");
        return nullptr;
    }
    void* data = ::mmap(nullptr, size_t(*size), PROT_READ, MAP_SHARED, fd_, 0);
    if (data == MAP_FAILED) {
        fail(QStringLiteral("map"), errno);
        return nullptr;
    }
    ::madvise(data, size_t(*size), MADV_SEQUENTIAL);
    return std::make_shared<const ByteFileMap>(static_cast<const char*>(data), *size);
}

bool ByteFile::readAt(qint64 pos, char* data, qint64 count)
{
    if (!rangeUsable(QStringLiteral("read"), pos, count))
        return false;
    if (injectedFailure())
        return fail(QStringLiteral("read at %1").arg(pos), EIO);
    while (count > 0) {
        const ssize_t got = ::pread(fd_, data, size_t(count), off_t(pos));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("read at %1").arg(pos), errno);
        }
        if (got == 0) {
            error_ = QStringLiteral("read at %1: the file ends early").arg(pos);
            return false;
        }
        data += got;
        pos += got;
        count -= got;
    }
    return true;
}

void WriteBehind::wrote(qint64 bytes)
{
    written_ += bytes;
    if (fd_ < 0 || written_ - started_ < step_)
        return;
    // Only a start: the pages go out in the background. A failure here shows up at
    // the flush, which is checked.
    ::sync_file_range(fd_, off_t(started_), off_t(written_ - started_), SYNC_FILE_RANGE_WRITE);
    started_ = written_;
}

bool ByteFile::copyTo(qint64 pos, qint64 count, int outFd)
{
    if (!rangeUsable(QStringLiteral("copy"), pos, count))
        return false;
    if (injectedFailure())
        return fail(QStringLiteral("copy from %1").arg(pos), EIO);
    bool inKernel = true;
    std::vector<char> buffer;
    while (count > 0) {
        if (inKernel) {
            off_t from = off_t(pos);
            const ssize_t put =
                ::copy_file_range(fd_, &from, outFd, nullptr, size_t(std::min<qint64>(count, qint64(1) << 30)), 0);
            if (put > 0) {
                pos += put;
                count -= put;
                continue;
            }
            if (put == 0) {
                error_ = QStringLiteral("copy from %1: the file ends early").arg(pos);
                return false;
            }
            if (errno == EINTR)
                continue;
            // Files the kernel cannot copy between (other file systems, pipes, old
            // kernels) take the plain path.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
                return fail(QStringLiteral("copy from %1").arg(pos), errno);
            inKernel = false;
            buffer.resize(size_t(1) << 20);
        }
        const qint64 piece = std::min<qint64>(count, qint64(buffer.size()));
        if (!readAt(pos, buffer.data(), piece))
            return false;
        for (qint64 done = 0; done < piece;) {
            const ssize_t put = ::write(outFd, buffer.data() + done, size_t(piece - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return fail(QStringLiteral("copy to the output"), errno);
            }
            done += put;
        }
        pos += piece;
        count -= piece;
    }
    return true;
}

bool ByteFile::writeAt(qint64 pos, const char* data, qint64 count)
{
    if (!rangeUsable(QStringLiteral("write"), pos, count))
        return false;
    const bool injected = injectedFailure();
    if (injected)
        count /= 2;
    while (count > 0) {
        const ssize_t put = ::pwrite(fd_, data, size_t(count), off_t(pos));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("write at %1").arg(pos), errno);
        }
        data += put;
        pos += put;
        count -= put;
    }
    return injected ? fail(QStringLiteral("write at %1").arg(pos), EIO) : true;
}

bool ByteFile::truncate(qint64 newLength)
{
    if (!rangeUsable(QStringLiteral("truncate"), newLength, 0))
        return false;
    int rc;
    do {
        rc = ::ftruncate(fd_, off_t(newLength));
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? true : fail(QStringLiteral("truncate to %1").arg(newLength), errno);
}

bool ByteFile::punchHole(qint64 pos, qint64 count)
{
    if (!rangeUsable(QStringLiteral("punch"), pos, count))
        return false;
    if (count == 0)
        return true;
    if (injectedFailure())
        return fail(QStringLiteral("punch at %1").arg(pos), EIO);
    int rc;
    do {
        rc = ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(pos), off_t(count));
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? true : fail(QStringLiteral("punch at %1").arg(pos), errno);
}

namespace {

// Before a move starts every byte is where it was.
const std::vector<ByteFile::Piece> kNothingMoved{{0, std::numeric_limits<qint64>::max(), 0}};

// Adds a piece, joined to the one before when they meet and moved alike, so that a
// block no move has touched is always inside one piece.
void keep(std::vector<ByteFile::Piece>& pieces, qint64 from, qint64 to, qint64 shift)
{
    if (from >= to)
        return;
    if (!pieces.empty() && pieces.back().to == from && pieces.back().shift == shift)
        pieces.back().to = to;
    else
        pieces.push_back({from, to, shift});
}

} // namespace

// A move down by `count` stopped with the old bytes [pos + count, src) moved and nothing
// written at or after `writtenTo`.
bool ByteFile::stoppedMovingDown(qint64 pos, qint64 count, qint64 src, qint64 writtenTo, qint64 len)
{
    survivors_.clear();
    keep(survivors_, 0, pos, 0);
    keep(survivors_, pos + count, src, -count);
    keep(survivors_, std::max(pos, writtenTo), pos + count, 0); // what is left of the deleted bytes
    keep(survivors_, std::max(src, writtenTo), len, 0);
    return false;
}

// A move up by `count` stopped with the old bytes [end, len) moved and nothing written
// before `writtenFrom`.
bool ByteFile::stoppedMovingUp(qint64 pos, qint64 count, qint64 end, qint64 writtenFrom, qint64 len)
{
    survivors_.clear();
    keep(survivors_, 0, std::min(end, writtenFrom), 0);
    keep(survivors_, end, len, count);
    return false;
}

bool ByteFile::deleteRange(qint64 pos, qint64 count)
{
    survivors_ = kNothingMoved;
    const auto len = length();
    if (!len)
        return false;
    survivors_.assign(1, Piece{0, *len, 0});
    if (pos < 0 || count < 0 || pos > *len || count > *len - pos)
        return fail(QStringLiteral("delete %1 bytes at %2").arg(count).arg(pos), EINVAL);
    if (count == 0)
        return true;
    std::vector<char> buf(size_t(std::min(moveChunk_, std::max<qint64>(1, *len - pos - count))));
    // Moving down front to back never overwrites a byte before it has been copied.
    for (qint64 src = pos + count; src < *len;) {
        const qint64 n = std::min<qint64>(qint64(buf.size()), *len - src);
        if (!readAt(src, buf.data(), n))
            return stoppedMovingDown(pos, count, src, src - count, *len);
        // A failed write may have reached into this chunk's own bytes.
        if (!writeAt(src - count, buf.data(), n))
            return stoppedMovingDown(pos, count, src, src - count + n, *len);
        src += n;
    }
    if (!truncate(*len - count))
        return stoppedMovingDown(pos, count, *len, *len - count, *len);
    return true;
}

bool ByteFile::insertGap(qint64 pos, qint64 count)
{
    survivors_ = kNothingMoved;
    const auto len = length();
    if (!len)
        return false;
    survivors_.assign(1, Piece{0, *len, 0});
    if (pos < 0 || count < 0 || pos > *len || count > std::numeric_limits<qint64>::max() - *len)
        return fail(QStringLiteral("open %1 bytes at %2").arg(count).arg(pos), EINVAL);
    if (count == 0)
        return true;
    // Grow with real bytes first: a full disk shows here, before any byte has moved.
    std::vector<char> buf(size_t(std::min(moveChunk_, count)), 0);
    for (qint64 done = 0; done < count;) {
        const qint64 n = std::min<qint64>(qint64(buf.size()), count - done);
        if (!writeAt(*len + done, buf.data(), n)) {
            const QString why = error_;
            truncate(*len);
            error_ = why;
            return false;
        }
        done += n;
    }
    if (buf.size() < size_t(std::min(moveChunk_, *len - pos)))
        buf.resize(size_t(std::min(moveChunk_, *len - pos)));
    // Moving up back to front never overwrites a byte before it has been copied.
    for (qint64 end = *len; end > pos;) {
        const qint64 n = std::min<qint64>(qint64(buf.size()), end - pos);
        if (!readAt(end - n, buf.data(), n))
            return stoppedMovingUp(pos, count, end, end + count, *len);
        // A failed write may have reached into this chunk's own bytes.
        if (!writeAt(end - n + count, buf.data(), n))
            return stoppedMovingUp(pos, count, end, end - n + count, *len);
        end -= n;
    }
    return true;
}
