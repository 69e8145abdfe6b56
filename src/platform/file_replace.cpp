// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_replace.h"

#include "platform/log.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool replaceFile(const QString& from, const QString& to, bool executable, QString* error)
{
    auto fail = [&](const QString& what) {
        if (error)
            *error = what;
        return false;
    };
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int fd = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return fail(QStringLiteral("无法打开 %1：%2").arg(from, errnoText()));
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && executable)
        ok = ::fchmod(fd, (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH) == 0;
    if (ok)
        ok = ::fsync(fd) == 0;
    const QString why = errnoText();
    ::close(fd);
    if (!ok)
        return fail(QStringLiteral("无法准备 %1：%2").arg(from, why));
    if (std::rename(source.constData(), target.constData()) != 0)
        return fail(QStringLiteral("无法把 %1 换成 %2：%3").arg(to, from, errnoText()));
    const QByteArray folder = QFile::encodeName(QFileInfo(to).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::fsync(dirFd) != 0)
        qCWarning(lcFiles) << "folder not synced after a replace:" << QFileInfo(to).absolutePath() << errnoText();
    if (dirFd >= 0)
        ::close(dirFd);
    return true;
}

bool keepUnderSecondName(const QString& file, const QString& second, QString* error)
{
    QFile::remove(second);
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()) == 0)
        return true;
    const QString why = errnoText();
    QFile source(file);
    if (source.copy(second))
        return true;
    if (error)
        *error =
            QStringLiteral("无法保留 %1：%2").arg(file, source.errorString().isEmpty() ? why : source.errorString());
    return false;
}
