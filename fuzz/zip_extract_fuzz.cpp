// SPDX-License-Identifier: GPL-3.0-or-later
// ZIP packages of an update as the update extracts them: the bytes written to a file,
// opened from there (with its consistency checks) and every entry written into a fresh
// folder. Whatever is extracted stays inside that folder, as plain files and folders
// within the limits.
#include "platform/zip_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kMaxInput = 1024 * 1024;

// In memory where the system has a folder for it: every entry is synced to disk.
QString workPlace()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() + QStringLiteral("/zip_extract_fuzz-XXXXXX")
                                           : QDir::tempPath() + QStringLiteral("/zip_extract_fuzz-XXXXXX");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    static QTemporaryDir work(workPlace());
    if (!work.isValid())
        std::abort();
    const QString package = work.filePath(QStringLiteral("package.zip"));
    const QString folder = work.filePath(QStringLiteral("out"));
    {
        QFile file(package);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    ZipLimits limits;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.maxEntries = 1000;
    QString error;
    (void)extractZip(package, folder, limits, &error);
    const QString root = QFileInfo(folder).canonicalFilePath();
    qint64 total = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink() || !(entry.isFile() || entry.isDir())
            || !entry.canonicalFilePath().startsWith(root + QLatin1Char('/')))
            std::abort();
        if (entry.isFile())
            total += entry.size();
    }
    if (total > limits.maxTotalBytes)
        std::abort();
    if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively())
        std::abort();
    return 0;
}
