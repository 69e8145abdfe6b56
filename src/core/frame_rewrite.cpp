// SPDX-License-Identifier: GPL-3.0-or-later
// Rewriting every frame at once: a new store file is filled block by block beside the old
// one and replaces it in one rename, so a failure or a stop part way loses nothing.
#include "core/frame_store.h"

#include "platform/digest.h"
#include "platform/log.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

FrameRewrite::~FrameRewrite()
{
    discard();
}

std::optional<QByteArray> FrameRewrite::readOld(int n)
{
    if (n < 1 || n > count()) {
        error_ = QStringLiteral("第 %1 帧的数据已损坏").arg(n);
        return std::nullopt;
    }
    const FrameRecord& r = before_[size_t(n - 1)];
    QByteArray bytes(qsizetype(r.length), Qt::Uninitialized);
    if (!old_.readAt(r.offset, bytes.data(), r.length)) {
        error_ = old_.errorText();
        return std::nullopt;
    }
    return bytes;
}

bool FrameRewrite::write(int n, const QByteArray& picture)
{
    if (n != next_ || !new_.isOpen()) {
        error_ = QStringLiteral("第 %1 帧不按顺序").arg(n);
        return false;
    }
    if (!new_.writeAt(end_, picture.constData(), picture.size())
        || !new_.writeAt(end_ + picture.size(), kFrameSeparator, kFrameSeparatorSize)) {
        error_ = new_.errorText();
        return false;
    }
    FrameRecord& r = after_[size_t(n - 1)];
    r.offset = end_;
    r.length = picture.size();
    r.digest = digestText(picture);
    end_ += picture.size() + kFrameSeparatorSize;
    ++next_;
    return true;
}

void FrameRewrite::discard()
{
    old_.close();
    if (new_.isOpen()) {
        new_.close();
        QFile::remove(path_);
    }
}

std::unique_ptr<FrameRewrite> FrameStore::beginRewrite(QString& why)
{
    if (path_.isEmpty() || !file_.isOpen()) {
        why = QStringLiteral("帧文件尚未建立");
        return nullptr;
    }
    std::unique_ptr<FrameRewrite> rewrite(new FrameRewrite);
    rewrite->old_ = file_.duplicate();
    if (!rewrite->old_.isOpen()) {
        why = rewrite->old_.errorText();
        return nullptr;
    }
    rewrite->path_ = path_ + QStringLiteral(".new");
    QFile::remove(rewrite->path_); // left by a run that ended during a rewrite; the name is ours
    if (!rewrite->new_.open(rewrite->path_, ByteFile::OpenMode::CreateNew)) {
        why = rewrite->new_.errorText();
        return nullptr;
    }
    rewrite->before_ = frames_;
    rewrite->after_ = frames_;
    return rewrite;
}

bool FrameStore::adoptRewrite(FrameRewrite& rewrite)
{
    mayChange("the frames rewritten");
    const auto abandon = [&](const QString& why) {
        rewrite.error_ = why;
        qCWarning(lcCore) << "frame store: rewrite not taken:" << why;
        rewrite.discard();
        return false;
    };
    if (!rewrite.new_.isOpen())
        return abandon(rewrite.error_.isEmpty() ? QStringLiteral("新的帧文件已放弃") : rewrite.error_);
    if (rewrite.next_ <= rewrite.count())
        return abandon(QStringLiteral("第 %1 帧没有写入").arg(rewrite.next_));
    // Frames that came or went, or got another picture, meanwhile would be lost.
    if (frames_.size() != rewrite.before_.size())
        return abandon(QStringLiteral("帧在修改期间有变动"));
    for (size_t i = 0; i < frames_.size(); ++i) {
        const FrameRecord& now = frames_[i];
        const FrameRecord& then = rewrite.before_[i];
        if (now.offset != then.offset || now.length != then.length)
            return abandon(QStringLiteral("帧在修改期间有变动"));
    }
    if (std::rename(QFile::encodeName(rewrite.path_).constData(), QFile::encodeName(path_).constData()) != 0)
        return abandon(QString::fromLocal8Bit(std::strerror(errno)));
    // The old file's bytes go with its last descriptor, given back first.
    rewrite.old_.close();
    ++blockChanges_;
    retire(std::move(file_));
    file_ = std::move(rewrite.new_);
    reclaimer_.fileChanged();
    // Delays and marks as they are now; the pictures and digests are the new ones.
    for (size_t i = 0; i < frames_.size(); ++i) {
        const FrameRecord& cut = rewrite.after_[i];
        FrameRecord& r = frames_[i];
        r.offset = cut.offset;
        r.length = cut.length;
        r.digest = cut.digest;
    }
    if (refresh_)
        refresh_();
    return true;
}
