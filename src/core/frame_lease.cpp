// SPDX-License-Identifier: GPL-3.0-or-later
// Who may touch the frame store while a job runs: the lease its changes are checked
// against, and the snapshot its workers read.
#include "core/frame_store.h"

#include <QThread>

FrameLease::FrameLease(FrameStore& store) : store_(&store)
{
    if (kFrameLeaseChecked && store.lease_)
        qFatal("frame store: a second job took the frames");
    store.lease_ = this;
}

FrameLease::~FrameLease()
{
    if (store_)
        store_->lease_ = nullptr;
}

void FrameStore::mayChange(const char* what) const
{
    if constexpr (kFrameLeaseChecked) {
        if (lease_ && (lease_->holding_.load() == 0 || QThread::currentThread() != thread_))
            qFatal("frame store: %s while a job holds the frames (the command did not ask framesBusyFor)", what);
    }
}

FrameRecord& FrameStore::changeFrame(int n)
{
    mayChange("a frame's record changed");
    return frames_.at(size_t(n - 1));
}

std::optional<QByteArray> readRecordBytes(ByteFile& file, const FrameRecord& r, int n, QString& why)
{
    const std::optional<qint64> end = file.length();
    if (!end || r.offset < 0 || r.length < 0 || r.offset > *end || r.length > *end - r.offset) {
        why = QStringLiteral("读取帧文件失败：第 %1 帧的数据不在帧文件中").arg(n);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(r.length), Qt::Uninitialized);
    if (!file.readAt(r.offset, bytes.data(), r.length)) {
        why = QStringLiteral("读取帧文件失败：%1").arg(file.errorText());
        return std::nullopt;
    }
    return bytes;
}

FrameSnapshot FrameStore::snapshot() const
{
    FrameSnapshot s;
    s.frames_ = std::make_shared<const std::vector<FrameRecord>>(frames_);
    s.file_ = std::make_shared<ByteFile>(file_.duplicate());
    s.path_ = path_;
    if (!s.file_->isOpen())
        s.error_ = s.file_->errorText();
    return s;
}

std::optional<QByteArray> FrameSnapshot::readFramePicture(int n) const
{
    if (n < 1 || n > count()) {
        error_ = QStringLiteral("第 %1 帧不存在").arg(n);
        return std::nullopt;
    }
    return readRecordBytes(*file_, frame(n), n, error_);
}

std::shared_ptr<const ByteFileMap> FrameSnapshot::mapForReading() const
{
    return file_->mapForReading();
}

bool FrameSnapshot::copyStoredBytes(qint64 pos, qint64 count, int outFd) const
{
    if (file_->copyTo(pos, count, outFd))
        return true;
    error_ = file_->errorText();
    return false;
}
