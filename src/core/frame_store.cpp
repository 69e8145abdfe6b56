// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_store.h"

#include "core/picture_convert.h"
#include "platform/digest.h"
#include "platform/log.h"
#include "platform/text_number.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

constexpr int kMaxStoreNumber = 100000;

QString storeName(int n)
{
    return n == 0 ? QStringLiteral("LSzsj.lz") : QStringLiteral("LSzsj%1.lz").arg(n);
}

} // namespace

FrameStore::~FrameStore()
{
    file_.close();
}

bool FrameStore::failed(const QString& message)
{
    error_ = message;
    qCWarning(lcCore) << "frame store:" << message;
    if (reportError_)
        reportError_(message);
    return false;
}

bool FrameStore::create(const QString& folder)
{
    frames_.clear();
    for (int n = 0; n <= kMaxStoreNumber; ++n) {
        const QString candidate = QDir(folder).filePath(storeName(n));
        if (file_.open(candidate, ByteFile::OpenMode::CreateNew)) {
            path_ = candidate;
            error_.clear();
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
    if (!file_.open(path_, ByteFile::OpenMode::OpenOrCreate))
        return failed(QStringLiteral("无法打开帧文件：%1").arg(file_.errorText()));
    return true;
}

void FrameStore::closeAndDelete()
{
    file_.close();
    frames_.clear();
    // Deleted once: a later call must not take a file of the same name that another
    // copy of the program made meanwhile.
    if (!path_.isEmpty())
        QFile::remove(std::exchange(path_, QString()));
}

bool FrameStore::addFrame(const QByteArray& picture, int insertPosition, bool refreshList, qint32 delayMs,
                          const QString& digest)
{
    if (insertPosition > count() + 1)
        return false;
    FrameRecord record;
    record.digest = digest.isEmpty() ? digestText(picture) : digest;
    record.length = picture.size();
    record.delayMs = delayMs != 0 ? delayMs : (delayText_ ? textToInt(delayText_()) : 0);

    const auto offset = appendBlock(picture, QStringLiteral("写入帧文件失败：%1"));
    if (!offset)
        return false;
    record.offset = *offset;

    if (insertPosition <= 0)
        frames_.push_back(std::move(record));
    else
        frames_.insert(frames_.begin() + (insertPosition - 1), std::move(record));
    if (refreshList && refresh_)
        refresh_();
    return true;
}

// Writes a block at the end of the file and says where it starts. On failure no half
// block stays behind and `failure`, given the reason, is reported.
std::optional<qint64> FrameStore::appendBlock(const QByteArray& picture, const QString& failure)
{
    const auto end = file_.length();
    if (!end) {
        failed(failure.arg(file_.errorText()));
        return std::nullopt;
    }
    if (!file_.writeAt(*end, picture.constData(), picture.size())
        || !file_.writeAt(*end + picture.size(), kFrameSeparator, kFrameSeparatorSize)) {
        const QString why = file_.errorText();
        file_.truncate(*end);
        failed(failure.arg(why));
        return std::nullopt;
    }
    return *end;
}

std::optional<QByteArray> FrameStore::readFramePicture(int n)
{
    if (!inRange(n))
        return std::nullopt;
    const FrameRecord& r = frame(n);
    if (r.unreadable) {
        failed(QStringLiteral("读取帧文件失败：第 %1 帧的数据已损坏").arg(n));
        return std::nullopt;
    }
    const auto end = file_.length();
    if (!end || r.offset < 0 || r.length < 0 || r.offset > *end || r.length > *end - r.offset) {
        failed(QStringLiteral("读取帧文件失败：第 %1 帧的数据不在帧文件中").arg(n));
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(r.length), Qt::Uninitialized);
    if (!file_.readAt(r.offset, bytes.data(), r.length)) {
        failed(QStringLiteral("读取帧文件失败：%1").arg(file_.errorText()));
        return std::nullopt;
    }
    return bytes;
}

bool FrameStore::replaceFramePicture(int n, const QByteArray& picture, int frameFormat)
{
    if (!inRange(n))
        return false;
    QByteArray bytes = picture;
    if (frameFormat != 0)
        convertPictureFormat(bytes, frameFormat, bytes);

    FrameRecord& r = frame(n);
    if (r.unreadable) {
        const auto offset = appendBlock(bytes, QStringLiteral("修改帧失败：%1"));
        if (!offset)
            return false;
        r.offset = *offset;
        r.length = bytes.size();
        r.unreadable = false;
        return true;
    }
    const qint64 delta = bytes.size() - r.length;
    const bool moved = delta > 0 ? file_.insertGap(r.offset, delta)
                     : delta < 0 ? file_.deleteRange(r.offset, -delta)
                                 : true;
    if (!moved) {
        followFailedMove();
        return failed(QStringLiteral("修改帧失败：%1").arg(file_.errorText()));
    }
    // The bytes after the block have moved: the records must follow them even if the
    // picture itself cannot be written below.
    r.length = bytes.size();
    const qint64 offset = r.offset;
    shiftFrameOffsets(offset, delta);
    if (!file_.writeAt(offset, bytes.constData(), bytes.size())
        || !file_.writeAt(offset + bytes.size(), kFrameSeparator, kFrameSeparatorSize)) {
        r.unreadable = true; // neither the old picture nor the new one
        return failed(QStringLiteral("修改帧失败：%1").arg(file_.errorText()));
    }
    return true;
}

int FrameStore::deleteFrame(int n)
{
    if (!inRange(n))
        return 0;
    if (frame(n).unreadable) { // it has no block left to remove
        frames_.erase(frames_.begin() + (n - 1));
        return 1;
    }
    const qint64 offset = frame(n).offset;
    const qint64 blockSize = frame(n).length + kFrameSeparatorSize;
    if (!file_.deleteRange(offset, blockSize)) {
        followFailedMove();
        failed(QStringLiteral("删除帧失败：%1").arg(file_.errorText()));
        if (!frame(n).unreadable)
            return 0;
        frames_.erase(frames_.begin() + (n - 1)); // its bytes are gone already
        return 1;
    }
    frames_.erase(frames_.begin() + (n - 1));
    shiftFrameOffsets(offset, -blockSize);
    return 1;
}

bool FrameStore::clearFrameStore()
{
    frames_.clear();
    if (!file_.truncate(0))
        return failed(QStringLiteral("清空帧文件失败：%1").arg(file_.errorText()));
    return true;
}

bool FrameStore::replaceContents(const QByteArray& bytes, std::vector<FrameRecord> frames)
{
    if (path_.isEmpty())
        return failed(QStringLiteral("帧文件尚未建立"));
    QSaveFile out(path_);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return failed(QStringLiteral("写入帧文件失败：%1").arg(out.errorString()));
    // The open file is the one just replaced: the new one is opened in its place.
    file_.close();
    frames_ = std::move(frames);
    return reopen();
}

void FrameStore::shiftFrameOffsets(qint64 offset, qint64 delta)
{
    for (FrameRecord& r : frames_)
        if (!r.unreadable && r.offset > offset)
            r.offset += delta;
}

// After a move failed part way, each record follows its block to where the byte file
// says it now lies; a block that is not whole in one surviving piece was torn.
void FrameStore::followFailedMove()
{
    const std::vector<ByteFile::Piece>& pieces = file_.survivors();
    for (FrameRecord& r : frames_) {
        if (r.unreadable)
            continue;
        const qint64 end = r.offset + r.length + kFrameSeparatorSize;
        const auto piece = std::find_if(pieces.begin(), pieces.end(), [&](const ByteFile::Piece& p) {
            return p.from <= r.offset && end <= p.to;
        });
        if (piece == pieces.end())
            r.unreadable = true;
        else
            r.offset += piece->shift;
    }
}

bool FrameStore::copyStoredBytes(qint64 pos, qint64 count, int outFd)
{
    if (file_.copyTo(pos, count, outFd))
        return true;
    error_ = file_.errorText();
    return false;
}
