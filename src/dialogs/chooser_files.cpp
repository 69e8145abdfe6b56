// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/chooser_files.h"

#include "platform/entry_ops.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> upOneFolder(const QString& place)
{
    QString text = place;
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || text == QLatin1String("/"))
        return std::nullopt;
    return slash == 0 ? QStringLiteral("/") : text.left(slash);
}

std::optional<QString> createNewFolder(const QString& folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    const QString stem = QStringLiteral("新建文件夹");
    QString name = stem;
    for (int n = 0; QFileInfo::exists(dir.filePath(name)) || QFileInfo(dir.filePath(name)).isSymLink(); ++n)
        name = stem + QString::number(n);
    if (!dir.mkdir(name))
        return std::nullopt;
    return name;
}

QString refusedEntryName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("名称不能为空");
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return QStringLiteral("名称不能是“.”或“..”，也不能含有“/”");
    return QString();
}

QString renameFolderEntry(const QString& folder, const QString& oldName, const QString& newName)
{
    if (oldName == newName)
        return QString();
    if (const QString refused = refusedEntryName(newName); !refused.isEmpty())
        return refused;
    const QDir dir(folder);
    const QString from = dir.filePath(oldName);
    if (!QFileInfo::exists(from) && !QFileInfo(from).isSymLink())
        return QStringLiteral("原文件已不存在");
    QString error;
    if (!renameNoReplace(from, dir.filePath(newName), &error))
        return error;
    return QString();
}

QString acceptedPaths(const QStringList& paths)
{
    QStringList chosen;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString target = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
        if (!target.isEmpty() && QFileInfo(target).isFile())
            chosen << target;
    }
    return chosen.join(QLatin1Char(';'));
}
