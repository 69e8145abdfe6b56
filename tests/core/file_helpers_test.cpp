// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_helpers.h"
#include "platform/file_dialog.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ShowFileDialog, DefaultsAndWhatCarriesOver)
{
    FakeFileDialogs dialogs;
    CommonDialog common(dialogs);
    QString name = QStringLiteral("before");

    // Cancelled: false and the name is left as it was.
    EXPECT_FALSE(common.showFileDialog(FileDialogKind::open, {}, name));
    EXPECT_EQ(name, QStringLiteral("before"));
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_FALSE(dialogs.requests[0].save);
    EXPECT_EQ(dialogs.requests[0].filter, kPictureFileFilter);
    EXPECT_EQ(dialogs.requests[0].title, QStringLiteral("打开"));

    dialogs.answers = {QStringLiteral("/tmp/a.gif")};
    EXPECT_TRUE(common.showFileDialog(FileDialogKind::save, QStringLiteral("GIF|*.gif"), name, QStringLiteral("gif")));
    EXPECT_EQ(name, QStringLiteral("/tmp/a.gif"));
    EXPECT_EQ(dialogs.requests[1].title, QStringLiteral("保存"));
    EXPECT_EQ(dialogs.requests[1].filter, QStringLiteral("GIF|*.gif"));

    EXPECT_EQ(dialogs.requests[1].defaultExtension, QStringLiteral("gif"));

    // No extension given: none is set (the previous call's does not carry over, so a name
    // typed without one stays as typed); the last chosen name is offered again.
    EXPECT_FALSE(common.showFileDialog(FileDialogKind::save, {}, name, {}, QStringLiteral("另存")));
    EXPECT_EQ(dialogs.requests[2].defaultExtension, QString());
    EXPECT_EQ(dialogs.requests[2].fileName, QStringLiteral("/tmp/a.gif"));
    EXPECT_EQ(dialogs.requests[2].title, QStringLiteral("另存"));
}

// Through the real dialog: a name typed without an extension gets the call's default
// extension, and none at all from a call that gives none, whatever the call before gave
// (a self-playing file saved after a SWF keeps the name as typed).
TEST(ShowFileDialog, ANameTypedWithoutAnExtensionGetsOnlyTheCallsOwn)
{
    TempFolder folder;
    QtFileDialogs real;
    CommonDialog common(real);
    const auto typeAndSave = [&](const QString& typed, const QString& defaultExtension) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setText(folder.file(typed));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QString name;
        EXPECT_TRUE(common.showFileDialog(FileDialogKind::save, QStringLiteral("SWF视频格式(*.swf)|*.swf"), name,
                                          defaultExtension));
        return name.toStdString();
    };
    EXPECT_EQ(typeAndSave(QStringLiteral("movie"), QStringLiteral("swf")),
              folder.file(QStringLiteral("movie.swf")).toStdString());
    EXPECT_EQ(typeAndSave(QStringLiteral("e1"), QString()), folder.file(QStringLiteral("e1")).toStdString());
    EXPECT_EQ(typeAndSave(QStringLiteral("e2.exe"), QString()), folder.file(QStringLiteral("e2.exe")).toStdString());
}

TEST(SplitPath, FileNameAndFolder)
{
    struct Case {
        QString path, file, folder;
    } cases[] = {
        {QStringLiteral("/c/a/b.gif"), QStringLiteral("b.gif"), QStringLiteral("/c/a/")},
        {QStringLiteral("/a/"), QString(), QStringLiteral("/a/")},
        {QStringLiteral("b.gif"), QStringLiteral("b.gif"), QString()},
        {QStringLiteral("/图片/帧1.png"), QStringLiteral("帧1.png"), QStringLiteral("/图片/")},
    };
    for (const Case& c : cases) {
        QString file, folder;
        EXPECT_EQ(splitPath(c.path, file, folder), c.file);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(folder, c.folder);
    }
}

TEST(FileFilter, PatternsMatchEitherLetterCase)
{
    const QStringList filters = translateFileFilter(kPictureFileFilter);
    ASSERT_EQ(filters.size(), 5);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("*.BMP (")));
    EXPECT_TRUE(filters[4].startsWith(QStringLiteral("所有图片 (")));
    // The patterns inside the parentheses, as the dialog matches them.
    const QString inner = filters[4].section(QLatin1Char('('), 1).chopped(1);
    auto matches = [&](const QString& name) {
        for (const QString& p : inner.split(QLatin1Char(' ')))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                return true;
        return false;
    };
    EXPECT_TRUE(matches(QStringLiteral("a.JPG")));
    EXPECT_TRUE(matches(QStringLiteral("a.Png")));
    EXPECT_TRUE(matches(QStringLiteral("a.bmp")));
    EXPECT_FALSE(matches(QStringLiteral("a.tif")));
    EXPECT_EQ(translateFileFilter(QStringLiteral("动画格式(*.cg)|*.cg")).size(), 1);
}

} // namespace
