// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_list.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// Enough for any program name; a longer command line is cut (its first word still ends
// inside the first page for every name we look for).
constexpr qint64 kMaxCommandBytes = 4096;

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxCommandBytes);
}

QString lastPathPart(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

QString commandWord(const QByteArray& cmdline)
{
    const qsizetype end = cmdline.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? cmdline : cmdline.left(end));
}

QList<ProcessEntry> listProcesses(const QString& procRoot)
{
    QList<ProcessEntry> processes;
    const QDir root(procRoot);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number || pid <= 0)
            continue;
        const QByteArray comm = readSmallFile(root.filePath(name + QStringLiteral("/comm")));
        if (comm.isEmpty())
            continue; // ended meanwhile
        ProcessEntry entry;
        entry.pid = pid;
        entry.comm = QString::fromLocal8Bit(comm).trimmed();
        entry.argv0 = commandWord(readSmallFile(root.filePath(name + QStringLiteral("/cmdline"))));
        processes.append(entry);
    }
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return processes;
}

bool processRuns(const ProcessEntry& process, const QString& exeName)
{
    if (exeName.isEmpty())
        return false;
    QStringList names = {exeName};
    if (exeName.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) && exeName.size() > 4)
        names.append(exeName.chopped(4));
    const QString started = lastPathPart(process.argv0);
    for (const QString& name : names)
        if (process.comm.compare(name, Qt::CaseInsensitive) == 0 || started.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
