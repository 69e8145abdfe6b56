// SPDX-License-Identifier: GPL-3.0-or-later
// What a failed write is told as: the usual causes in the program's words, from the error
// number or from the text the system or Qt gave it, any other cause in the system's words.
#include "platform/write_failure.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

TEST(WriteFailure, UsualCausesAreToldInTheProgramsWords)
{
    const struct {
        int error;
        const char* reason;
    } cases[] = {
        {ENOSPC, "磁盘空间不足"}, {EDQUOT, "磁盘空间不足"},     {EFBIG, "文件超出了磁盘或系统允许的大小"},
        {EACCES, "没有写入权限"}, {EPERM, "没有写入权限"},      {EROFS, "没有写入权限"},
        {ENOENT, "文件夹不存在"}, {ENOTDIR, "文件夹不存在"},    {ENAMETOOLONG, "文件名无效"},
        {EINVAL, "文件名无效"},   {EISDIR, "已有同名的文件夹"}, {EIO, nullptr}, // the system's own text
        {EMFILE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        const QString want = c.reason ? QString::fromUtf8(c.reason) : systemText(c.error);
        EXPECT_EQ(writeFailureReason(c.error), want);
        // The same from the system's text, alone or after what was being done.
        EXPECT_EQ(writeFailureReason(systemText(c.error)), want);
        EXPECT_EQ(writeFailureReason(QStringLiteral("write at 4096: ") + systemText(c.error)), want);
    }
}

TEST(WriteFailure, QtsOwnWordsAreKnownAndTheProgramsOwnTextsKept)
{
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"No space left on device", "磁盘空间不足"},        {"Permission denied", "没有写入权限"},
        {"No such file or directory", "文件夹不存在"},      {"Filename refers to a directory", "已有同名的文件夹"},
        {"第 3 帧无法读取或解码", "第 3 帧无法读取或解码"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeFailureReason(QString::fromUtf8(c.text)), QString::fromUtf8(c.reason)) << c.text;
}

// What QSaveFile says when it cannot begin or complete a file, as the save paths meet it.
TEST(WriteFailure, ASaveFileThatCannotBeginTellsWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const struct {
        const char* name;
        QString path;
        const char* reason;
    } cases[] = {
        {"no such folder", dir.filePath(QStringLiteral("none/a.gif")), "文件夹不存在"},
        {"under a plain file", dir.filePath(QStringLiteral("plain/a.gif")), "文件夹不存在"},
        {"a folder's name", dir.filePath(QStringLiteral("folder")), "已有同名的文件夹"},
        {"too long a name", dir.filePath(QString(300, QLatin1Char('n'))), "文件名无效"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSaveFile file(c.path);
        ASSERT_FALSE(file.open(QIODevice::WriteOnly) && file.commit());
        EXPECT_EQ(writeFailureReason(file.errorString()), QString::fromUtf8(c.reason))
            << file.errorString().toStdString();
    }
}

} // namespace
