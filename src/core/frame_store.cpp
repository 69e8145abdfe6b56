// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_store.h"

#include "core/picture_convert.h"
#include "platform/digest.h"
#include "platform/executor.h"
#include "platform/log.h"
#include "platform/text_number.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr int kMaxStoreNumber = 100000;
// Old files are emptied in pieces of this size.
constexpr qint64 kReclaimPiece = SpaceReclaimer::kPiece;

QString storeName(int n)
{
    return n == 0 ? QStringLiteral("LSzsj.lz") : QStringLiteral("LSzsj%1.lz").arg(n);
}

} // namespace

qint32 delayFromText(const QString& text)
{
    return std::max(0, textToInt(text));
}

FrameStore::FrameStore() = default;

FrameStore::~FrameStore()
{
    if (lease_)
        lease_->store_ = nullptr;
    joinEmptying();
    file_.close();
}

qint64 FrameStore::storedBytes() const
{
    qint64 total = 0;
    for (const FrameRecord& r : frames_)
        total += r.length + kFrameSeparatorSize;
    return total;
}

bool FrameStore::failed(const QString& message)
{
    qCWarning(lcCore) << "frame store:" << message;
    // A job's worker reads frames too: its failures are its job's to tell, in the one
    // message that ends it, and the reporter's message boxes belong to the window's thread.
    if (QThread::currentThread() != thread_)
        return false;
    error_ = message;
    if (reportError_)
        reportError_(message);
    return false;
}

bool FrameStore::create(const QString& folder)
{
    mayChange("the store made anew");
    ++blockChanges_;
    frames_.clear();
    for (int n = 0; n <= kMaxStoreNumber; ++n) {
        const QString candidate = QDir(folder).filePath(storeName(n));
        if (file_.open(candidate, ByteFile::OpenMode::CreateNew)) {
            path_ = candidate;
            error_.clear();
            reclaimer_.fileChanged();
            return true;
        }
        if (!file_.nameTaken())
            break;
    }
    error_ = file_.errorText();
    return false;
}

bool FrameStore::reopen()
{
    if (path_.isEmpty())
        return failed(QStringLiteral("帧文件尚未建立"));
    mayChange("the store's file opened again");
    ++blockChanges_;
    const bool opened = file_.open(path_, ByteFile::OpenMode::OpenOrCreate);
    reclaimer_.fileChanged();
    if (!opened)
        return failed(QStringLiteral("无法打开帧文件：%1").arg(file_.errorText()));
    return true;
}

void FrameStore::closeAndDelete()
{
    mayChange("the store deleted");
    ++blockChanges_;
    file_.close();
    reclaimer_.fileChanged();
    joinEmptying();
    frames_.clear();
    // Deleted once: a later call must not take a file of the same name that another
    // copy of the program made meanwhile.
    if (!path_.isEmpty())
        QFile::remove(std::exchange(path_, QString()));
}

bool FrameStore::addFrame(const QByteArray& picture, int insertPosition, bool refreshList, qint32 delayMs,
                          const QString& digest)
{
    mayChange("a frame added");
    if (insertPosition > count() + 1)
        return false;
    const auto offset = appendBlock(picture, QStringLiteral("写入帧文件失败：%1"));
    if (!offset)
        return false;
    addWrittenFrame(*offset, picture.size(), delayFor(delayMs), digest.isEmpty() ? digestText(picture) : digest,
                    insertPosition);
    if (refreshList && refresh_)
        refresh_();
    return true;
}

// Writes a block after the used bytes and says where it starts. On failure no half
// block stays in use and `failure`, given the reason, is reported.
std::optional<qint64> FrameStore::appendBlock(const QByteArray& picture, const QString& failure)
{
    BlockWriter writer(file_, reclaimer_);
    const std::optional<qint64> at = writer.write(picture);
    if (!at) {
        if (writer.placed_)
            reclaimer_.unplace(*writer.placed_); // the half block is cut off
        failed(failure.arg(writer.errorText()));
    }
    return at;
}

std::optional<qint64> BlockWriter::write(const QByteArray& picture)
{
    placed_ = reclaimer_.place(picture.size() + kFrameSeparatorSize);
    if (!placed_ || !file_.writeAt(*placed_, picture.constData(), picture.size())
        || !file_.writeAt(*placed_ + picture.size(), kFrameSeparator, kFrameSeparatorSize)) {
        error_ = file_.errorText();
        return std::nullopt;
    }
    return placed_;
}

std::unique_ptr<BlockWriter> FrameStore::blockWriter()
{
    return std::unique_ptr<BlockWriter>(new BlockWriter(file_, reclaimer_));
}

bool FrameStore::addWrittenFrame(qint64 offset, qint64 length, qint32 delayMs, QString digest, int insertPosition)
{
    mayChange("a frame added");
    if (insertPosition > count() + 1)
        return false;
    FrameRecord record;
    record.offset = offset;
    record.length = length;
    record.delayMs = std::max(0, delayMs);
    record.digest = std::move(digest);
    if (insertPosition <= 0)
        frames_.push_back(std::move(record));
    else
        frames_.insert(frames_.begin() + (insertPosition - 1), std::move(record));
    return true;
}

bool FrameStore::replaceWithWrittenBlock(int n, qint64 offset, qint64 length)
{
    mayChange("a frame's picture replaced");
    if (!inRange(n))
        return false;
    FrameRecord& r = frames_[size_t(n - 1)];
    const FrameRecord old = r;
    r.offset = offset;
    r.length = length;
    ++blockChanges_;
    reclaimer_.release(old.offset, old.length + kFrameSeparatorSize);
    reclaimer_.reclaim();
    return true;
}

void FrameStore::dropUnrecordedBlocks()
{
    mayChange("unrecorded blocks given back");
    trimUnusedTail();
    reclaimer_.reclaim();
}

std::optional<QByteArray> FrameStore::readFramePicture(int n)
{
    if (!inRange(n))
        return std::nullopt;
    QString why;
    std::optional<QByteArray> bytes = readRecordBytes(file_, frame(n), n, why);
    if (!bytes)
        failed(why);
    return bytes;
}

bool FrameStore::replaceFramePicture(int n, const QByteArray& picture, int frameFormat)
{
    mayChange("a frame's picture replaced");
    if (!inRange(n))
        return false;
    QByteArray bytes = picture;
    if (frameFormat != 0)
        convertPictureFormat(bytes, frameFormat, bytes);

    // The new picture gets a block of its own; the old one is given back only once the
    // new one is whole, so a failed write leaves the frame as it was.
    const auto offset = appendBlock(bytes, QStringLiteral("修改帧失败：%1"));
    return offset && replaceWithWrittenBlock(n, *offset, bytes.size());
}

int FrameStore::deleteFrame(int n)
{
    return deleteFrames({n});
}

int FrameStore::deleteFrames(std::vector<int> numbers)
{
    mayChange("frames deleted");
    std::vector<bool> gone(frames_.size(), false);
    int removed = 0;
    for (const int n : numbers) {
        if (!inRange(n) || gone[size_t(n - 1)])
            continue;
        gone[size_t(n - 1)] = true;
        ++removed;
        const FrameRecord& r = frame(n);
        reclaimer_.release(r.offset, r.length + kFrameSeparatorSize);
    }
    if (removed == 0)
        return 0;
    ++blockChanges_;
    size_t kept = 0;
    for (size_t i = 0; i < frames_.size(); ++i)
        if (!gone[i])
            frames_[kept++] = std::move(frames_[i]);
    frames_.resize(kept);
    trimUnusedTail();
    reclaimer_.reclaim();
    return removed;
}

bool FrameStore::clearFrameStore()
{
    mayChange("the frames cleared");
    ++blockChanges_;
    frames_.clear();
    listReplaced_ = true;
    // A large file is not cut short here (that alone can take seconds where the disk
    // discards freed blocks): an empty file takes its name and the old one is emptied on a
    // thread of its own.
    const std::optional<qint64> length = file_.length();
    if (reclaimInBackground_ && length && *length > kReclaimPiece && !path_.isEmpty()) {
        const QString newPath = path_ + QStringLiteral(".new");
        QFile::remove(newPath); // left by a run that ended meanwhile; the name is ours
        ByteFile next;
        if (next.open(newPath, ByteFile::OpenMode::CreateNew)) {
            if (std::rename(QFile::encodeName(newPath).constData(), QFile::encodeName(path_).constData()) == 0) {
                retire(std::move(file_));
                file_ = std::move(next);
                reclaimer_.fileChanged();
                return true;
            }
            next.close();
            QFile::remove(newPath);
        }
        qCWarning(lcCore) << "frame store: no new file to empty the store into, cutting the old one short";
    }
    if (reclaimInBackground_) {
        // Every byte is unused: the worker cuts them off, new frames go at the start.
        reclaimer_.cutFrom(0);
        reclaimer_.reclaim();
        return true;
    }
    reclaimer_.fileChanged();
    if (!file_.truncate(0))
        return failed(QStringLiteral("清空帧文件失败：%1").arg(file_.errorText()));
    return true;
}

bool FrameStore::replaceContents(const QByteArray& bytes, std::vector<FrameRecord> frames)
{
    mayChange("the frames replaced");
    if (path_.isEmpty())
        return failed(QStringLiteral("帧文件尚未建立"));
    QSaveFile out(path_);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return failed(QStringLiteral("写入帧文件失败：%1").arg(out.errorString()));
    // The open file is the one just replaced: the new one is opened in its place.
    ++blockChanges_;
    retire(std::move(file_));
    frames_ = std::move(frames);
    listReplaced_ = true;
    return reopen();
}

qint64 FrameStore::usedEnd() const
{
    qint64 end = 0;
    for (const FrameRecord& r : frames_)
        end = std::max(end, r.offset + r.length + kFrameSeparatorSize);
    return end;
}

void FrameStore::trimUnusedTail()
{
    reclaimer_.cutFrom(usedEnd());
}

void FrameStore::retire(ByteFile&& old)
{
    if (!old.isOpen())
        return;
    auto file = std::make_shared<ByteFile>(std::move(old));
    const auto emptyOut = [file] {
        for (std::optional<qint64> length = file->length(); length && *length > 0; length = file->length())
            if (!file->truncate(std::max<qint64>(0, *length - kReclaimPiece)))
                break; // what is left goes with the file
        file->close();
    };
    if (!reclaimInBackground_) {
        emptyOut();
        return;
    }
    emptyingPending(); // those done are let go
    emptying_.push_back(runTask(emptyOut));
}

bool FrameStore::emptyingPending()
{
    std::erase_if(emptying_, [](const Task<void>& t) { return t.ready(); });
    return !emptying_.empty();
}

void FrameStore::joinEmptying()
{
    for (const Task<void>& t : emptying_)
        t.wait();
    emptying_.clear();
}

void FrameStore::setReclaimInBackground(bool background)
{
    reclaimInBackground_ = background;
    reclaimer_.setInBackground(background);
}

void FrameStore::reclaimSpace()
{
    reclaimer_.reclaimNow();
    joinEmptying();
}

bool FrameStore::copyStoredBytes(qint64 pos, qint64 count, int outFd)
{
    if (file_.copyTo(pos, count, outFd))
        return true;
    error_ = file_.errorText();
    return false;
}
