// SPDX-License-Identifier: GPL-3.0-or-later
// Reading ZIP archives (libzip) and extracting them into a folder. Every entry is
// checked before anything is written: a name that leaves the folder, a link or another
// special file, or sizes over the limits refuse the whole archive.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct ZipLimits {
    qint64 maxEntryBytes = 512LL * 1024 * 1024;
    qint64 maxTotalBytes = 1024LL * 1024 * 1024;
    int maxEntries = 10000;
};

struct ZipEntry {
    qint64 index = 0;
    QString name; // as stored, "/" between folders
    bool folder = false;
    bool executable = false; // the owner's execute bit, when the archive keeps Unix modes
    qint64 size = 0;         // uncompressed, as the archive states it
};

class ZipArchive {
public:
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Nothing, with the reason in `error`, when the bytes are no readable archive.
    static std::unique_ptr<ZipArchive> openFile(const QString& path, QString* error);
    static std::unique_ptr<ZipArchive> openBytes(QByteArray bytes, QString* error);

    // Every entry, after checking all of them; nothing (and why) when one is refused.
    std::optional<QList<ZipEntry>> checkedEntries(const ZipLimits& limits, QString* error);
    // The entry's bytes, refused when they come out longer or shorter than stated.
    std::optional<QByteArray> read(const ZipEntry& entry, QString* error);

private:
    struct Handle;
    explicit ZipArchive(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

// True when an entry name stays inside the folder it is extracted into: relative, no
// "..", "." or empty part ("/" and "\" both count as separators).
bool isSafeZipEntryName(const QString& name);

// Extracts every entry into `folder` (made when missing). Nothing is written unless
// every entry passed the checks.
bool extractZip(const QString& archivePath, const QString& folder, const ZipLimits& limits, QString* error);

// Extracts the one file entry named `entryName` to `targetPath`; the whole archive is
// checked first. False when there is no such entry.
bool extractZipEntry(const QString& archivePath, const QString& entryName, const QString& targetPath,
                     const ZipLimits& limits, QString* error);
