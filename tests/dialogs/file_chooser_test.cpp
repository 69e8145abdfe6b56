// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/chooser_files.h"
#include "dialogs/file_chooser.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

struct Chooser : ::testing::Test {
    TempFolder folder;
    FakePrompts prompts;
    std::vector<QString> opened;

    ChooserServices services()
    {
        ChooserServices s;
        s.places = {folder.file("docs"), folder.file("desk"), folder.file("share"), folder.file("recent.xbel")};
        s.prompts = &prompts;
        s.open = [this](const QString& path) {
            opened.push_back(path);
            return true;
        };
        s.themeIcon = [](const QString&) { return QIcon(); };
        s.startFolder = folder.path();
        s.drives = [] { return std::vector<ChooserDrive>{{"/", 1}}; };
        return s;
    }
    void select(FileChooserDialog& dialog, const QStringList& titles)
    {
        QListWidget* list = dialog.fileList();
        list->clearSelection();
        for (int row = 0; row < list->count(); ++row)
            if (titles.contains(list->item(row)->text())) {
                list->setCurrentRow(row, QItemSelectionModel::Select);
            }
    }
    QString nameBox(FileChooserDialog& dialog) { return dialog.findChild<QLineEdit*>("文件名框")->text(); }
};

TEST_F(Chooser, StartsInTheStartFolderWithThePictureFilterAndItsTree)
{
    for (const char* f : {"c.png", "a.jpg", "b.gif", "notes.txt"})
        ASSERT_TRUE(folder.write(f, "x"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    FileChooserDialog dialog(services(), 2, true);
    EXPECT_EQ(dialog.windowTitle(), "选择文件对话框");
    EXPECT_EQ(dialog.size(), QSize(744, 427));
    EXPECT_EQ(dialog.place(), folder.path());
    EXPECT_FALSE(dialog.findChild<QComboBox*>("扩展名框")->isEnabled());
    EXPECT_EQ(dialog.rowTitles(), (QStringList{"sub", "a.jpg", "b.gif", "c.png"}));
    EXPECT_EQ(dialog.rowIcon(0), kIconFolder);
    EXPECT_EQ(dialog.rowIcon(1), kIconPhoto);

    // The tree: the drive, 桌面, 网上邻居, and the start folder's path below the drive.
    QTreeWidget* tree = dialog.folderTree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "桌面");
    QTreeWidgetItem* item = tree->topLevelItem(0);
    QStringList chain;
    while (item->childCount() == 1) {
        item = item->child(0);
        chain << item->text(0);
    }
    EXPECT_EQ(QLatin1Char('/') + chain.join('/'), folder.path());
}

TEST_F(Chooser, AcceptJoinsTheChosenFilesInRowOrder)
{
    for (const char* f : {"c.png", "a.jpg", "b.gif", "d.bmp"})
        ASSERT_TRUE(folder.write(f, "x"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(folder.file("d.bmp"), folder.file("e.bmp")));
    ASSERT_TRUE(QFile::link(folder.file("missing.bmp"), folder.file("f.bmp")));
    struct Case {
        QStringList chosen;
        QString nameBox;
        QString result;
    };
    const QString a = folder.file("a.jpg"), b = folder.file("b.gif"), c = folder.file("c.png"),
                  d = folder.file("d.bmp");
    const Case cases[] = {
        {{"c.png", "a.jpg", "b.gif"}, "x", a + ";" + b + ";" + c},
        {{"e.bmp"}, "x", d},                    // a link gives its target
        {{"a.jpg", "e.bmp"}, "x", a + ";" + d}, // each link resolved on its own
        {{"f.bmp", "sub", "b.gif"}, "x", b},    // a broken link and a folder are not files
        {{"a.jpg"}, "", ""},                    // an empty name box chooses nothing
    };
    for (const Case& k : cases) {
        FileChooserDialog dialog(services(), 0);
        select(dialog, k.chosen);
        dialog.findChild<QLineEdit*>("文件名框")->setText(k.nameBox);
        dialog.findChild<QPushButton*>("按钮1")->click();
        EXPECT_EQ(dialog.result(), k.result) << k.chosen.join(',').toStdString();
    }
}

TEST_F(Chooser, OpenFileChooserReturnsEmptyWhenCancelledOrClosed)
{
    ASSERT_TRUE(folder.write("a.jpg", "x"));
    for (const char* how : {"取消", "close", "empty"}) {
        QTimer::singleShot(0, [how] {
            auto* dialog = qobject_cast<FileChooserDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            if (QString(how) == "取消")
                dialog->findChild<QPushButton*>("按钮3")->click();
            else if (QString(how) == "close")
                dialog->close();
            else
                dialog->findChild<QPushButton*>("按钮1")->click(); // nothing in the name box
        });
        EXPECT_EQ(openFileChooser(services(), 2, false), "") << how;
    }
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<FileChooserDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->openRow(0); // a double click on a file accepts it
    });
    EXPECT_EQ(openFileChooser(services(), 2, false), folder.file("a.jpg"));
}

TEST_F(Chooser, PreviewAndNameBoxFollowTheCurrentRow)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder.file("a.png")));
    ASSERT_TRUE(red.save(folder.file("b.tif"), "TIFF"));
    ASSERT_TRUE(red.save(folder.file("c.ico"), "ICO"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    FileChooserDialog dialog(services(), 0);
    auto* preview = dialog.findChild<QLabel*>("图片框1");
    QListWidget* list = dialog.fileList();
    const auto current = [&](const QString& title) {
        list->setCurrentRow(int(dialog.rowTitles().indexOf(title)), QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
    };
    current("a.png");
    EXPECT_EQ(nameBox(dialog), "a.png");
    EXPECT_FALSE(preview->pixmap().isNull());
    current("b.tif");
    EXPECT_EQ(nameBox(dialog), "b.tif");
    EXPECT_TRUE(preview->pixmap().isNull());
    current("c.ico");
    EXPECT_FALSE(preview->pixmap().isNull());
    current("sub");
    EXPECT_EQ(nameBox(dialog), "");
    EXPECT_TRUE(preview->pixmap().isNull());
    // Two rows chosen: the name follows, the picture stays.
    current("a.png");
    // As a Ctrl+click does it: the current row moves first, then the selection grows.
    const qint64 shown = preview->pixmap().cacheKey();
    const int ico = int(dialog.rowTitles().indexOf("c.ico"));
    list->setCurrentRow(ico, QItemSelectionModel::NoUpdate);
    list->item(ico)->setSelected(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(nameBox(dialog), "c.ico");
    EXPECT_EQ(preview->pixmap().cacheKey(), shown);
}

TEST_F(Chooser, UpNewFolderAndDoubleClickMoveThroughFolders)
{
    QDir(folder.path()).mkpath("a/b/x");
    ChooserServices s = services();
    s.startFolder = folder.file("a/b");
    FileChooserDialog dialog(s, 0);
    dialog.findChild<QToolButton*>("图形按钮8")->click();
    dialog.findChild<QToolButton*>("图形按钮8")->click();
    EXPECT_EQ(dialog.rowTitles(), (QStringList{"x", "新建文件夹", "新建文件夹0"}));
    EXPECT_TRUE(QFileInfo(folder.file("a/b/新建文件夹0")).isDir());

    // Entering x adds it once under the tree item of b.
    for (int i = 0; i < 2; ++i) {
        dialog.openRow(int(dialog.rowTitles().indexOf("x")));
        EXPECT_EQ(dialog.place(), folder.file("a/b/x"));
        dialog.findChild<QToolButton*>("图形按钮7")->click();
        EXPECT_EQ(dialog.place(), folder.file("a/b"));
    }
    QTreeWidgetItem* b = dialog.folderTree()->findItems("b", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->childCount(), 1);
    EXPECT_EQ(b->child(0)->text(0), "x");

    const std::pair<QString, std::optional<QString>> ups[] = {
        {"/a/b", "/a"}, {"/a", "/"}, {"/", std::nullopt}, {"桌面", std::nullopt}, {"/a/b/", "/a"}};
    for (const auto& [from, to] : ups)
        EXPECT_EQ(upOneFolder(from), to) << from.toStdString();
    // No folder behind 我的电脑: no new folder is made there.
    dialog.findChild<QToolButton*>("图形按钮3")->click();
    EXPECT_EQ(dialog.place(), "我的电脑");
    EXPECT_EQ(dialog.rowTitles(), QStringList{"/"});
    dialog.newFolder();
    EXPECT_EQ(dialog.rowTitles(), QStringList{"/"});
}

TEST_F(Chooser, RenameRefusesBadNamesAndExistingTargets)
{
    ASSERT_TRUE(folder.write("a.png", "1"));
    ASSERT_TRUE(folder.write("b.png", "2"));
    FileChooserDialog dialog(services(), 0);
    struct Case {
        const char* to;
        bool renamed;
    };
    const Case cases[] = {{"b.png", false},   {"..", false}, {".", false},
                          {"x/y.png", false}, {"", false},   {"c.png", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const int row = int(dialog.rowTitles().indexOf(c.renamed ? "a.png" : "a.png"));
        ASSERT_GE(row, 0);
        prompts.shown.clear();
        dialog.finishRename(row, QString::fromUtf8(c.to));
        EXPECT_EQ(dialog.rowTitles().at(row), c.renamed ? QString::fromUtf8(c.to) : QStringLiteral("a.png"));
        EXPECT_EQ(prompts.shown.size(), c.renamed ? 0u : 1u);
        EXPECT_EQ(folder.read("b.png"), "2"); // never overwritten
    }
    EXPECT_EQ(folder.read("c.png"), "1");
    EXPECT_FALSE(QFile::exists(folder.file("a.png")));
    EXPECT_EQ(renameFolderEntry(folder.path(), "gone.png", "new.png"), "原文件已不存在");
}

TEST_F(Chooser, DeleteAsksFirstAndRemovesALinkNotItsFolder)
{
    QDir(folder.path()).mkpath("full/inner");
    ASSERT_TRUE(folder.write("full/inner/f.txt", "x"));
    ASSERT_TRUE(QFile::link(folder.file("full"), folder.file("link")));
    FileChooserDialog dialog(services(), 0);
    const auto remove = [&](const QString& title, bool yes) {
        dialog.fileList()->setCurrentRow(int(dialog.rowTitles().indexOf(title)));
        prompts.yesNoAnswers = {yes};
        dialog.deleteCurrentRow();
    };
    remove("link", false);
    EXPECT_TRUE(QFileInfo(folder.file("link")).isSymLink());
    remove("link", true);
    EXPECT_FALSE(QFileInfo(folder.file("link")).isSymLink());
    EXPECT_TRUE(QFile::exists(folder.file("full/inner/f.txt")));
    EXPECT_EQ(dialog.rowTitles(), QStringList{"full"});
    remove("full", true);
    EXPECT_FALSE(QFile::exists(folder.file("full")));
    EXPECT_TRUE(dialog.rowTitles().isEmpty());
    EXPECT_EQ(prompts.texts().first(), "确定删除“link”吗？");
}

TEST_F(Chooser, PopupOpensWithTheDefaultHandlerAndPlacesListTheirFolders)
{
    QDir(folder.path()).mkpath("desk/on-desk");
    ASSERT_TRUE(folder.write("a.png", "x"));
    ASSERT_TRUE(folder.write("recent.xbel", QStringLiteral("<xbel><bookmark href=\"%1\" visited=\"2024\"/></xbel>")
                                                .arg(QUrl::fromLocalFile(folder.file("a.png")).toString())
                                                .toUtf8()));
    FileChooserDialog dialog(services(), 0);
    dialog.fileList()->setCurrentRow(int(dialog.rowTitles().indexOf("a.png")));
    dialog.rowMenu()->actions().at(0)->trigger();
    EXPECT_EQ(opened, std::vector<QString>{folder.file("a.png")});

    dialog.findChild<QToolButton*>("图形按钮6")->click();
    EXPECT_EQ(dialog.place(), "桌面");
    EXPECT_EQ(dialog.rowTitles(), QStringList{"on-desk"});
    dialog.findChild<QToolButton*>("图形按钮2")->click();
    EXPECT_EQ(dialog.place(), "我最近的文档");
    EXPECT_EQ(dialog.rowTitles(), QStringList{"a.png"});
    dialog.fileList()->setCurrentRow(0);
    QCoreApplication::processEvents();
    dialog.acceptChoice();
    EXPECT_EQ(dialog.result(), folder.file("a.png"));
}

TEST_F(Chooser, ResizingMovesTheBottomRowAndGrowsThePreview)
{
    FileChooserDialog dialog(services(), 0);
    dialog.show();
    dialog.resize(900, 500);
    QCoreApplication::processEvents();
    const QSize client = dialog.size();
    EXPECT_EQ(dialog.findChild<QLabel*>("图片框1")->size(), QSize(client.width() - 560, client.height() - 24));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("文件名框")->y(), client.height() - 58);
    EXPECT_EQ(dialog.findChild<QPushButton*>("按钮3")->y(), client.height() - 28);
}

} // namespace
