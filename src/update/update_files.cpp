// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/update_files.h"

#include "platform/file_replace.h"

#include <QDir>
#include <QFile>

bool isPlainUpdateFileName(const QString& name)
{
    // A folder part ("/", "\\") or a drive part (":") would put the file elsewhere.
    if (name.isEmpty() || name.startsWith(u'-') || name.contains(u'/') || name.contains(u'\\') || name.contains(u':')
        || name.contains(QStringLiteral("..")))
        return false;
    // Characters the command interpreter treats specially: a name holding one could run
    // more than the file when the update's batch file names it.
    static const QString kSpecial = QStringLiteral("&|^%<>\"'");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || kSpecial.contains(c))
            return false;
    }
    return true;
}

bool isZipUpdateFile(const QString& name)
{
    return name.right(3).toUpper() == QStringLiteral("ZIP");
}

QString downloadPath(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name + QStringLiteral(".tmp"));
}

bool installUpdateFile(const QString& folder, const QString& name, const ZipLimits& limits, QString* error)
{
    const QString downloaded = downloadPath(folder, name);
    if (isZipUpdateFile(name) && !extractZip(downloaded, folder, limits, error))
        return false;
    return replaceFile(downloaded, QDir(folder).filePath(name), false, error);
}

std::optional<QString> replacementFile(const QString& folder, const QString& name, const QString& programName,
                                       const ZipLimits& limits, QString* error)
{
    const QString downloaded = downloadPath(folder, name);
    if (!isZipUpdateFile(name))
        return downloaded;
    const QString extracted = downloadPath(folder, programName);
    if (!extractZipEntry(downloaded, programName, extracted, limits, error)) {
        QFile::remove(extracted);
        return std::nullopt;
    }
    QFile::remove(downloaded);
    return extracted;
}
