// SPDX-License-Identifier: GPL-3.0-or-later
// The file chooser's pictures: the eighteen of the file list (a file's own icon from
// the desktop's icon theme is appended after them) and the five of the folder tree.
#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>

// The file list's own pictures.
enum ChooserIcon {
    kIconArchive = 0,
    kIconText = 1,
    kIconWebPage = 2,
    kIconFolder = 5,
    kIconPicture = 6,
    kIconPainting = 7,
    kIconPhoto = 8,
    kIconProgram = 9,
    kIconDocument = 10,
    kIconFlash = 11,
    kIconDisk = 12,
    kIconOptical = 13,
    kIconSettings = 14,
    kIconApplication = 16,
    kIconFlashVideo = 17,
    kChooserIconCount = 18,
};

// The folder tree's pictures.
enum FolderTreeIcon { kTreeDisk = 0, kTreeOptical = 1, kTreeDesktop = 2, kTreeFolder = 3, kTreeNetwork = 4 };

// The fixed extensions: ";", the extension, a blank and the picture's number. "ip" has
// no number and so never matches; "tml" and "htm" match only those extensions.
inline const QString kChooserIconTable =
    QStringLiteral(";txt 1;ini 14;ip;zip 0;rar 0;tml 2;htm 2;gif 6;png 6;bmp 7;jpg 8;swf 11;k 16;flv 17;");

// The picture number the table gives an extension (letter case ignored), if any.
std::optional<int> iconTableIndex(const QString& extension);

// The file list's pictures while one chooser is open.
class ChooserIconList {
public:
    // Gives the desktop's icon for a file name's type; tests put a stand-in here.
    using ThemeIcon = std::function<QIcon(const QString& fileName)>;

    explicit ChooserIconList(ThemeIcon themeIcon = defaultThemeIcon());

    // The picture of an entry: folders 5, the table's extensions, else the icon of the
    // file's type (taken once per extension and appended), else 9 for "exe", else 10.
    int iconFor(const QString& name, bool folder);
    int count() const { return int(pictures_.size()); }
    const QPixmap& picture(int index) const { return pictures_.at(index); }

    static QPixmap treePicture(FolderTreeIcon icon);
    static ThemeIcon defaultThemeIcon();

private:
    ThemeIcon themeIcon_;
    QList<QPixmap> pictures_;
    QHash<QString, int> byExtension_; // extension (case folded) -> picture, -1 for none
};
