// SPDX-License-Identifier: GPL-3.0-or-later
// Rewriting every frame at once: a new store file is filled block by block beside the old
// one and replaces it in one rename, so a failure part way loses nothing.
#include "core/frame_store.h"

#include "platform/digest.h"
#include "platform/log.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool FrameStore::rewriteAllFrames(const std::function<std::optional<QByteArray>(int n)>& produce)
{
    if (path_.isEmpty() || !file_.isOpen())
        return failed(QStringLiteral("帧文件尚未建立"));
    const QString newPath = path_ + QStringLiteral(".new");
    QFile::remove(newPath); // left by a run that ended during a rewrite; the name is ours
    ByteFile next;
    if (!next.open(newPath, ByteFile::OpenMode::CreateNew))
        return failed(QStringLiteral("修改帧失败：%1").arg(next.errorText()));

    const auto abandon = [&](const QString& why) {
        next.close();
        QFile::remove(newPath);
        return failed(QStringLiteral("修改帧失败：%1").arg(why));
    };

    std::vector<FrameRecord> records = frames_;
    qint64 end = 0;
    for (int n = 1; n <= count(); ++n) {
        FrameRecord& r = records[size_t(n - 1)];
        if (r.unreadable)
            continue;
        const std::optional<QByteArray> bytes = produce(n);
        if (!bytes)
            return abandon(QStringLiteral("第 %1 帧无法处理").arg(n));
        if (!next.writeAt(end, bytes->constData(), bytes->size())
            || !next.writeAt(end + bytes->size(), kFrameSeparator, kFrameSeparatorSize))
            return abandon(next.errorText());
        r.offset = end;
        r.length = bytes->size();
        r.digest = digestText(*bytes);
        end += bytes->size() + kFrameSeparatorSize;
    }
    if (std::rename(QFile::encodeName(newPath).constData(), QFile::encodeName(path_).constData()) != 0)
        return abandon(QString::fromLocal8Bit(std::strerror(errno)));
    // The old file's bytes go with its last descriptor, given back in slices first.
    released_.clear();
    cutTo_.reset();
    retire(std::move(file_));
    file_ = std::move(next);
    frames_ = std::move(records);
    scheduleReclaim();
    if (refresh_)
        refresh_();
    return true;
}
