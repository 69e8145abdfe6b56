// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/write_failure.h"

#include <cerrno>
#include <optional>
#include <cstring>

namespace {

const QString kNoSpace = QStringLiteral("磁盘空间不足");
const QString kTooLarge = QStringLiteral("文件超出了磁盘或系统允许的大小");
const QString kNoPermission = QStringLiteral("没有写入权限");
const QString kNoFolder = QStringLiteral("文件夹不存在");
const QString kBadName = QStringLiteral("文件名无效");
const QString kNameIsFolder = QStringLiteral("已有同名的文件夹");

// Error numbers are looked for up to this one.
constexpr int kLastError = 200;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error)).trimmed();
}

// Qt reports these numbers in words of its own, not the system's.
QString qtText(int error)
{
    switch (error) {
    case EACCES:
        return QStringLiteral("Permission denied");
    case ENOENT:
        return QStringLiteral("No such file or directory");
    case ENOSPC:
        return QStringLiteral("No space left on device");
    default:
        return {};
    }
}

} // namespace

QString writeFailureReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return kNoSpace;
    case EFBIG:
        return kTooLarge;
    case EACCES:
    case EPERM:
    case EROFS:
        return kNoPermission;
    case ENOENT:
    case ENOTDIR:
        return kNoFolder;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return kBadName;
    case EISDIR:
        return kNameIsFolder;
    default:
        return systemText(error);
    }
}

namespace {

// The reason for a text that is an error number's, or nothing.
std::optional<QString> reasonOfSystemText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // QSaveFile's words for a name that is a folder.
    if (text == QLatin1String("Filename refers to a directory"))
        return kNameIsFolder;
    for (int error = 1; error <= kLastError; ++error)
        if (text == qtText(error) || text == systemText(error))
            return writeFailureReason(error);
    return std::nullopt;
}

} // namespace

QString writeFailureReason(const QString& errorText)
{
    const QString text = errorText.trimmed();
    if (const std::optional<QString> reason = reasonOfSystemText(text))
        return *reason;
    // "what was done: the system's text", as the file services put it.
    const qsizetype colon = text.lastIndexOf(QLatin1String(": "));
    if (colon >= 0)
        if (const std::optional<QString> reason = reasonOfSystemText(text.mid(colon + 2).trimmed()))
            return *reason;
    return text;
}
