// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/chooser_icons.h"
#include "dialogs/folder_listing.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QStringList names(const std::vector<FolderEntry>& entries)
{
    QStringList out;
    for (const FolderEntry& e : entries)
        out << e.name;
    return out;
}

TEST(FolderListing, GroupingByExtensionFollowsTheSwapPass)
{
    struct Case {
        QStringList sorted;
        QStringList shown;
    };
    const Case cases[] = {
        {{"a.bmp", "b.gif", "c.bmp", "d.txt", "e.gif"}, {"a.bmp", "c.bmp", "b.gif", "e.gif", "d.txt"}},
        // The swap moves b.gif behind c.txt.
        {{"a.bmp", "b.gif", "c.txt", "d.bmp"}, {"a.bmp", "d.bmp", "c.txt", "b.gif"}},
        // Letter case is ignored; names without "." form the group 无.
        {{"A.PNG", "b", "c.png", "d"}, {"A.PNG", "c.png", "b", "d"}},
        {{}, {}},
        {{"only.txt"}, {"only.txt"}},
    };
    for (const Case& c : cases) {
        QStringList list = c.sorted;
        groupByExtension(list);
        EXPECT_EQ(list, c.shown) << c.sorted.join(',').toStdString();
    }
}

TEST(FolderListing, FilterKeepsFoldersAndOrdersThemReversedFirst)
{
    const std::vector<FolderEntry> found = {
        {"P", "/d/P", true},
        {"a.JPG", "/d/a.JPG", false},
        {"Q", "/d/Q", true},
        {".hidden.jpg", "/d/.hidden.jpg", false},
        {"b.txt", "/d/b.txt", false},
        {"x.y", "/d/x.y", true},
        {"README", "/d/README", false},
        {"c.png", "/d/c.png", false},
    };
    EXPECT_EQ(names(orderFolderEntries(found, chooserFilterItems().at(2))),
              (QStringList{"x.y", "Q", "P", "a.JPG", "c.png"}));
    EXPECT_EQ(names(orderFolderEntries(found, QString())),
              (QStringList{"x.y", "Q", "P", "a.JPG", "b.txt", "c.png", "README"}));
}

TEST(FolderListing, ListsARealFolderWithLinksHiddenNamesAndTypes)
{
    TempFolder folder;
    QDir dir(folder.path());
    for (const char* sub : {"beta", "Alpha", "gamma", ".secret"})
        ASSERT_TRUE(dir.mkdir(QString::fromUtf8(sub)));
    for (const char* file : {"b.gif", "a.bmp", "C.bmp", ".dot.png", "notes"})
        ASSERT_TRUE(folder.write(QString::fromUtf8(file), "x"));
    ASSERT_TRUE(QFile::link(dir.filePath("gamma"), dir.filePath("link-to-folder")));
    ASSERT_TRUE(QFile::link(dir.filePath("a.bmp"), dir.filePath("z.bmp")));

    const std::vector<FolderEntry> listed = listFolderEntries(folder.path(), QString());
    // Found case-insensitively: Alpha, beta, gamma, link-to-folder; folders reversed.
    EXPECT_EQ(names(listed),
              (QStringList{"link-to-folder", "gamma", "beta", "Alpha", "a.bmp", "C.bmp", "z.bmp", "notes", "b.gif"}));
    EXPECT_TRUE(listed[0].folder);
    EXPECT_EQ(listed[0].target, QFileInfo(dir.filePath("gamma")).canonicalFilePath());
    EXPECT_EQ(listed[6].target, QFileInfo(dir.filePath("a.bmp")).canonicalFilePath());
    EXPECT_FALSE(listed[7].folder); // a name without "." is a file all the same

    EXPECT_EQ(names(listFolderEntries(folder.path() + "/", QStringLiteral("*.gif"))),
              (QStringList{"link-to-folder", "gamma", "beta", "Alpha", "b.gif"}));
    EXPECT_TRUE(listFolderEntries(folder.file("missing"), QString()).empty());
}

TEST(FolderListing, TextPieceTakesEachKindOfPiece)
{
    struct Case {
        int position;
        std::optional<int> length;
        const char* piece;
    };
    const Case cases[] = {
        {3, std::nullopt, "cdef"}, {3, 0, "abc"}, {2, 3, "bcd"}, {4, -2, "cd"}, {1, -3, "a"},
        {9, std::nullopt, ""},     {5, 10, "ef"}, {0, 2, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textPiece(QStringLiteral("abcdef"), c.position, c.length), QString::fromUtf8(c.piece))
            << c.position << " " << c.length.value_or(999);
}

QIcon squareIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

TEST(FolderListing, IconsComeFromTheTableThenTheThemeThenTheFallbacks)
{
    int asked = 0;
    ChooserIconList icons([&asked](const QString& name) {
        ++asked;
        return name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ? squareIcon() : QIcon();
    });
    struct Case {
        const char* name;
        int icon;
    };
    const Case cases[] = {
        {"x.txt", 1},   {"x.HTM", 2},   {"x.zip", 0},     {"a.k", 16},       {"x.ip", 10},   {"x.JPG", 8},
        {"x.html", 18}, {"y.HTML", 18}, {"setup.exe", 9}, {"setup.EXE", 10}, {"README", 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(icons.iconFor(QString::fromUtf8(c.name), false), c.icon) << c.name;
    EXPECT_EQ(icons.iconFor(QStringLiteral("folder.txt"), true), kIconFolder);
    EXPECT_EQ(icons.count(), 19);
    EXPECT_EQ(asked, 3); // html, exe, ip: once per extension ("EXE" folds onto "exe")
    EXPECT_FALSE(iconTableIndex(QStringLiteral("html")));
    EXPECT_EQ(iconTableIndex(QStringLiteral("FLV")), 17);
}

TEST(FolderListing, PlacesGiveTheirFolders)
{
    ChooserPlaces places{"/home/u/Documents", "/home/u/Desktop/", "/srv/share",
                         "/home/u/.local/share/recently-used.xbel"};
    const std::pair<QString, QString> cases[] = {
        {kPlaceDocuments, "/home/u/Documents/"},
        {kPlaceDesktop, "/home/u/Desktop/"},
        {kPlaceNetwork, "/srv/share/"},
        {kPlaceComputer, ""},
        {kPlaceRecent, ""},
        {"/tmp/a", "/tmp/a/"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& [place, folder] : cases)
        EXPECT_EQ(chooserFolderPath(place, places), folder) << place.toStdString();
    EXPECT_TRUE(isPseudoFileSystem("proc"));
    EXPECT_TRUE(isPseudoFileSystem("tmpfs"));
    EXPECT_FALSE(isPseudoFileSystem("ext4"));
}

TEST(FolderListing, RecentFilesComeNewestFirstAndOnlyWhileTheyExist)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write("old.png", "x"));
    ASSERT_TRUE(folder.write("new.jpg", "x"));
    const QString url = QUrl::fromLocalFile(folder.path()).toString();
    const QByteArray xbel =
        QStringLiteral("<?xml version=\"1.0\"?><xbel version=\"1.0\">"
                       "<bookmark href=\"%1/old.png\" visited=\"2023-01-01T10:00:00Z\"/>"
                       "<bookmark href=\"https://example.org/x.png\" visited=\"2024-01-01T10:00:00Z\"/>"
                       "<bookmark href=\"%1/gone.gif\" visited=\"2024-02-01T10:00:00Z\"/>"
                       "<bookmark href=\"%1/new.jpg\" visited=\"2024-03-01T10:00:00Z\"/>"
                       "<bookmark href=\"file:new.jpg\" visited=\"2024-04-01T10:00:00Z\"/>"
                       "<bookmark href=\"file://other/new.jpg\" visited=\"2024-04-01T10:00:00Z\"/>"
                       "</xbel>")
            .arg(url)
            .toUtf8();
    EXPECT_EQ(readRecentFiles(xbel),
              (QStringList{folder.file("new.jpg"), folder.file("gone.gif"), folder.file("old.png")}));
    const std::vector<FolderEntry> listed = listRecentEntries(xbel, QString());
    EXPECT_EQ(names(listed), (QStringList{"new.jpg", "old.png"}));
    EXPECT_EQ(listed[0].target, folder.file("new.jpg"));

    // A damaged list gives what came before the damage.
    const QByteArray damaged = xbel.left(xbel.indexOf("<bookmark href=\"https")) + "<bookmark href=\"\x01<<";
    EXPECT_EQ(readRecentFiles(damaged), (QStringList{folder.file("old.png")}));
}

} // namespace
