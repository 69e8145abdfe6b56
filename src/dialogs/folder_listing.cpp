// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/folder_listing.h"

#include "platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

QString textPiece(const QString& text, int position, std::optional<int> length)
{
    const qsizetype size = text.size();
    qsizetype from = 0;
    qsizetype count = 0;
    if (!length) {
        from = qsizetype(position) - 1;
        count = size - from;
    } else if (*length == 0) {
        count = position;
    } else if (*length > 0) {
        from = qsizetype(position) - 1;
        count = *length;
    } else {
        from = qsizetype(position) + *length; // the |length| characters ending at position
        count = -qsizetype(*length);
    }
    qsizetype end = from + count;
    from = std::clamp<qsizetype>(from, 0, size);
    end = std::clamp<qsizetype>(end, from, size);
    return text.mid(from, end - from);
}

namespace {

QString extensionKey(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringLiteral("无") : name.mid(dot + 1).toCaseFolded();
}

QString lastThree(const QString& name)
{
    return name.right(3);
}

} // namespace

void groupByExtension(QStringList& names)
{
    // Extensions become small numbers once, so each pass compares integers.
    QHash<QString, int> ids;
    std::vector<int> ext(size_t(names.size()));
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString key = extensionKey(names[k]);
        auto found = ids.constFind(key);
        if (found == ids.constEnd())
            found = ids.insert(key, int(ids.size()));
        ext[size_t(k)] = found.value();
    }
    // 1-based as the chooser's algorithm is written: i walks the groups, j is the first
    // name after i that is not in the group being formed.
    const qsizetype n = names.size();
    qsizetype i = 0;
    while (i < n) {
        i += 1;
        const int e = ext[size_t(i - 1)];
        qsizetype j = 0;
        for (qsizetype k = i + 1; k <= n; ++k) {
            if (ext[size_t(k - 1)] != e) {
                if (j == 0)
                    j = k;
            } else if (j != 0) {
                names.swapItemsAt(j - 1, k - 1);
                std::swap(ext[size_t(j - 1)], ext[size_t(k - 1)]);
                j += 1;
            }
        }
        if (j != 0)
            i = j - 1;
    }
}

QStringList chooserFilterItems()
{
    return {QStringLiteral("所有文件(*.*)"),
            QStringLiteral("文本文件(*.txt;*.ini)"),
            QStringLiteral("图片文件(*.jpg;*.gif;*.bmp;*.png)"),
            QStringLiteral("声音文件（*.mp3;*.wav）"),
            QStringLiteral("视频文件（*.mp4;*.flv;avi）"),
            QStringLiteral("*.bmp"),
            QStringLiteral("*.gif"),
            QStringLiteral("*.jpg"),
            QStringLiteral("*.png"),
            QStringLiteral("*.txt"),
            QStringLiteral("*.ini")};
}

std::vector<FolderEntry> orderFolderEntries(const std::vector<FolderEntry>& found, const QString& filterText)
{
    std::vector<FolderEntry> folders;
    std::vector<FolderEntry> files;
    for (const FolderEntry& entry : found) {
        if (entry.name.startsWith(QLatin1Char('.')))
            continue;
        if (entry.folder) {
            folders.push_back(entry);
            continue;
        }
        if (!filterText.isEmpty() && !filterText.contains(lastThree(entry.name), Qt::CaseInsensitive))
            continue;
        files.push_back(entry);
    }
    std::reverse(folders.begin(), folders.end());

    std::stable_sort(files.begin(), files.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    // Group the names, then put each name's entry back in its new place; equal names
    // (possible among recent files) keep their order.
    QStringList names;
    names.reserve(qsizetype(files.size()));
    QHash<QString, std::vector<size_t>> byName;
    for (size_t k = 0; k < files.size(); ++k) {
        names << files[k].name;
        byName[files[k].name].push_back(k);
    }
    groupByExtension(names);
    QHash<QString, size_t> taken;
    std::vector<FolderEntry> ordered = std::move(folders);
    ordered.reserve(ordered.size() + files.size());
    for (const QString& name : names) {
        size_t& next = taken[name];
        ordered.push_back(files[byName[name][next++]]);
    }
    return ordered;
}

std::vector<FolderEntry> listFolderEntries(const QString& folder, const QString& filterText)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    std::vector<FolderEntry> found;
    // Hidden entries are not asked for; sockets, devices and broken links count as system
    // entries and are left out too.
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        FolderEntry entry;
        entry.name = info.fileName();
        entry.target = info.isSymLink() ? info.canonicalFilePath() : info.filePath();
        if (entry.target.isEmpty())
            entry.target = info.filePath();
        entry.folder = info.isDir();
        found.push_back(std::move(entry));
    }
    std::stable_sort(found.begin(), found.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return orderFolderEntries(found, filterText);
}

QStringList readRecentFiles(const QByteArray& xbel)
{
    struct Recent {
        QString path;
        QString when;
    };
    std::vector<Recent> recent;
    QXmlStreamReader reader(xbel);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("bookmark"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QUrl url(attributes.value(QLatin1String("href")).toString());
        // Only absolute paths on this machine: "file:a.png" would name a file of
        // whatever folder is current, "file://host/…" one of another machine.
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
            continue;
        const QString path = url.toLocalFile();
        if (!path.startsWith(QLatin1Char('/')))
            continue;
        QString when = attributes.value(QLatin1String("visited")).toString();
        if (when.isEmpty())
            when = attributes.value(QLatin1String("modified")).toString();
        recent.push_back({path, when});
    }
    if (reader.hasError())
        qCWarning(lcFiles) << "recently-used list damaged:" << reader.errorString();
    // ISO 8601 times in one zone sort as texts.
    std::stable_sort(recent.begin(), recent.end(), [](const Recent& a, const Recent& b) { return a.when > b.when; });
    QStringList paths;
    for (const Recent& r : recent)
        if (!paths.contains(r.path))
            paths << r.path;
    return paths;
}

std::vector<FolderEntry> listRecentEntries(const QByteArray& xbel, const QString& filterText)
{
    std::vector<FolderEntry> found;
    for (const QString& path : readRecentFiles(xbel)) {
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        found.push_back({info.fileName(), info.absoluteFilePath(), false});
    }
    return orderFolderEntries(found, filterText);
}

ChooserPlaces ChooserPlaces::forUser()
{
    ChooserPlaces places;
    places.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    places.desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    places.shared = QStandardPaths::writableLocation(QStandardPaths::PublicShareLocation);
    if (places.shared.isEmpty() || !QFileInfo(places.shared).isDir())
        places.shared = QDir::homePath();
    places.recentList =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/recently-used.xbel");
    return places;
}

QString chooserFolderPath(const QString& place, const ChooserPlaces& places)
{
    QString folder;
    if (place == kPlaceDocuments)
        folder = places.documents;
    else if (place == kPlaceDesktop)
        folder = places.desktop;
    else if (place == kPlaceNetwork)
        folder = places.shared;
    else if (place == kPlaceComputer || place == kPlaceRecent)
        return QString();
    else
        folder = place;
    if (folder.isEmpty())
        return QString();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool isPseudoFileSystem(const QByteArray& type)
{
    static const QList<QByteArray> pseudo = {
        "proc",     "sysfs",      "devtmpfs",        "devpts",      "tmpfs",       "ramfs",   "cgroup",
        "cgroup2",  "securityfs", "pstore",          "bpf",         "debugfs",     "tracefs", "configfs",
        "fusectl",  "mqueue",     "hugetlbfs",       "autofs",      "binfmt_misc", "nsfs",    "rpc_pipefs",
        "efivarfs", "squashfs",   "fuse.gvfsd-fuse", "fuse.portal", "selinuxfs",   "overlay"};
    return type.isEmpty() || pseudo.contains(type);
}

std::vector<ChooserDrive> chooserDrives()
{
    std::vector<ChooserDrive> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QByteArray type = volume.fileSystemType();
        // The root of a container is an overlay: it holds the user's files all the same.
        if (isPseudoFileSystem(type) && !volume.isRoot())
            continue;
        const bool local = volume.isRoot() || volume.device().startsWith("/dev/");
        const int kind = (type == "iso9660" || type == "udf") ? 2 : local ? 1 : 3;
        drives.push_back({volume.rootPath(), kind});
    }
    std::stable_sort(drives.begin(), drives.end(),
                     [](const ChooserDrive& a, const ChooserDrive& b) { return a.kind < b.kind; });
    return drives;
}
