// SPDX-License-Identifier: GPL-3.0-or-later
// What the file chooser lists: the entries of a folder (or of the recently used files)
// that a type filter lets through, folders first, files grouped by extension; the place
// names and their folders; the mounted volumes of the 我的电脑 view.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A piece of a text: from a 1-based position to the end (no length), the first `position`
// characters (length 0), `length` characters from the position (length > 0), or the
// |length| characters that end at the position (length < 0). Out of range: what is there.
QString textPiece(const QString& text, int position, std::optional<int> length = std::nullopt);

// Reorders sorted names so that names with equal extensions (the text after the last ".",
// "无" without one; letter case ignored) stand together, the groups in the order of their
// first names. Names swapped past a group change their relative order, as the chooser
// has always shown them.
void groupByExtension(QStringList& names);

// One listed row: its title, the path it stands for (a symbolic link resolved), and
// whether that is a folder.
struct FolderEntry {
    QString name;
    QString target;
    bool folder = false;
    bool operator==(const FolderEntry&) const = default;
};

// The type box's items; item 0 filters nothing.
QStringList chooserFilterItems();

// Orders entries found in this order: hidden names (a leading ".") go; with a filter text,
// files whose last three letters do not occur in it (letter case ignored) go; folders
// come first in the reverse of the order found, then the files sorted and grouped by
// extension. An empty filter text lets every name through.
std::vector<FolderEntry> orderFolderEntries(const std::vector<FolderEntry>& found, const QString& filterText);

// The entries of a folder (a path with or without its trailing "/"), found in
// case-insensitive name order, then ordered as above. A folder that cannot be read: none.
std::vector<FolderEntry> listFolderEntries(const QString& folder, const QString& filterText);

// The local files of a recently-used list (XBEL bytes), most recently used first; a
// damaged list gives what could be read before the damage.
QStringList readRecentFiles(const QByteArray& xbel);
// The recently used files that still exist, ordered like a folder's files.
std::vector<FolderEntry> listRecentEntries(const QByteArray& xbel, const QString& filterText);

// The place names of the chooser and the folders behind them.
inline const QString kPlaceComputer = QStringLiteral("我的电脑");
inline const QString kPlaceDocuments = QStringLiteral("我的文档");
inline const QString kPlaceDesktop = QStringLiteral("桌面");
inline const QString kPlaceNetwork = QStringLiteral("网上邻居");
inline const QString kPlaceRecent = QStringLiteral("我最近的文档");

struct ChooserPlaces {
    QString documents;  // 我的文档
    QString desktop;    // 桌面
    QString shared;     // 网上邻居: the public share folder, else home
    QString recentList; // 我最近的文档: the recently-used list file
    // The places of the user running the program.
    static ChooserPlaces forUser();
};

// The folder of the current place text, ending in "/"; "" for the places that have no
// folder (我的电脑, 我最近的文档) and for an empty text.
QString chooserFolderPath(const QString& place, const ChooserPlaces& places);

// A mounted volume of the 我的电脑 view: kind 1 fixed, 2 optical, 3 other.
struct ChooserDrive {
    QString text; // its mount point
    int kind = 1;
};
// Mounted volumes without the pseudo file systems, kinds 1, 2 then 3.
std::vector<ChooserDrive> chooserDrives();
// True for file system types that hold no user files (proc, sysfs, tmpfs, …).
bool isPseudoFileSystem(const QByteArray& type);
