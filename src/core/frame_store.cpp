// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_store.h"

#include "core/picture_convert.h"
#include "platform/digest.h"
#include "platform/log.h"
#include "platform/text_number.h"

#include <QDir>
#include <QFile>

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

bool FrameStore::addFrame(const QByteArray& picture, int insertPosition, bool refreshList, qint32 delayMs)
{
    if (insertPosition > count() + 1)
        return false;
    FrameRecord record;
    record.digest = digestText(picture);
    record.length = picture.size();
    record.delayMs = delayMs != 0 ? delayMs : (delayText_ ? textToInt(delayText_()) : 0);

    const auto end = file_.length();
    if (!end)
        return failed(QStringLiteral("写入帧文件失败：%1").arg(file_.errorText()));
    record.offset = *end;
    if (!file_.writeAt(record.offset, picture.constData(), picture.size())
        || !file_.writeAt(record.offset + picture.size(), kFrameSeparator, kFrameSeparatorSize)) {
        const QString why = file_.errorText();
        file_.truncate(record.offset); // no half block stays behind
        return failed(QStringLiteral("写入帧文件失败：%1").arg(why));
    }

    if (insertPosition <= 0)
        frames_.push_back(std::move(record));
    else
        frames_.insert(frames_.begin() + (insertPosition - 1), std::move(record));
    if (refreshList && refresh_)
        refresh_();
    return true;
}

std::optional<QByteArray> FrameStore::readFramePicture(int n)
{
    if (!inRange(n))
        return std::nullopt;
    const FrameRecord& r = frame(n);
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
    const qint64 delta = bytes.size() - r.length;
    const bool moved = delta > 0 ? file_.insertGap(r.offset, delta)
                     : delta < 0 ? file_.deleteRange(r.offset, -delta)
                                 : true;
    if (!moved)
        return failed(QStringLiteral("修改帧失败：%1").arg(file_.errorText()));
    // The bytes after the block have moved: the records must follow them even if the
    // picture itself cannot be written below.
    r.length = bytes.size();
    const qint64 offset = r.offset;
    shiftFrameOffsets(offset, delta);
    if (!file_.writeAt(offset, bytes.constData(), bytes.size())
        || !file_.writeAt(offset + bytes.size(), kFrameSeparator, kFrameSeparatorSize))
        return failed(QStringLiteral("修改帧失败：%1").arg(file_.errorText()));
    return true;
}

int FrameStore::deleteFrame(int n)
{
    if (!inRange(n))
        return 0;
    const qint64 offset = frame(n).offset;
    const qint64 blockSize = frame(n).length + kFrameSeparatorSize;
    if (!file_.deleteRange(offset, blockSize)) {
        failed(QStringLiteral("删除帧失败：%1").arg(file_.errorText()));
        return 0;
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

void FrameStore::shiftFrameOffsets(qint64 offset, qint64 delta)
{
    for (FrameRecord& r : frames_)
        if (r.offset > offset)
            r.offset += delta;
}
