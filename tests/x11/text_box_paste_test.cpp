// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+V in 文字框 on a real X server: a clipboard that nobody owns pastes nothing and
// the program goes on, text another client copied is pasted, a picture is not.
#include "app/app_state.h"
#include "app/main_window.h"
#include "board/board_widget.h"
#include "codec/picture.h"
#include "support/real_window.h"
#include "support/wait.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

struct TextBoxPaste : RealWindowTest {
    QProcess owner; // xclip, serving the clipboard from a connection of its own

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            GTEST_SKIP() << "needs xclip";
        makeWindow(true);
    }
    void TearDown() override
    {
        stopOwner();
        RealWindowTest::TearDown();
    }
    void stopOwner()
    {
        if (owner.state() != QProcess::NotRunning) {
            owner.kill();
            owner.waitForFinished(5000);
        }
    }
    // Another client owns the clipboard with these bytes of this X type (this program
    // sees it under the MIME type given).
    void offer(const QString& type, const QByteArray& bytes, const QString& mimeType)
    {
        stopOwner();
        owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                              QStringLiteral("clipboard"), QStringLiteral("-t"), type});
        ASSERT_TRUE(owner.waitForStarted(5000));
        owner.write(bytes);
        owner.closeWriteChannel();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->mimeData()->hasFormat(mimeType); }, 5000));
    }
    QPlainTextEdit* openTextBox()
    {
        window->toolBar()->findChild<QAction*>(QStringLiteral("工具条1/1"))->trigger();
        BoardWidget* board = window->board();
        QTest::mousePress(board, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseMove(board, QPoint(80, 45));
        QTest::mouseMove(board, QPoint(130, 60));
        QTest::mouseRelease(board, Qt::LeftButton, {}, QPoint(130, 60));
        return window->textBox();
    }
};

TEST_F(TextBoxPaste, CtrlVTakesOnlyTextFromTheClipboard)
{
    QPlainTextEdit* box = openTextBox();
    ASSERT_TRUE(box->isVisible());
    QTest::keyClicks(box, QStringLiteral("a"));

    // Nobody owns the clipboard: this program takes it and lets it go.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("ours"));
    clipboard->clear();
    ASSERT_TRUE(waitUntil([&] { return clipboard->mimeData()->formats().isEmpty(); }, 5000));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("a")) << "no owner";

    offer(QStringLiteral("UTF8_STRING"), QStringLiteral("粘贴").toUtf8(), QStringLiteral("text/plain"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("a粘贴")) << "text";

    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    offer(QStringLiteral("image/png"), encodePng(picture), QStringLiteral("image/png"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("a粘贴")) << "a picture";

    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(state->board.document.shapeList.count(), 1);
    EXPECT_EQ(state->board.document.shapeList.at(1).text, QStringLiteral("a粘贴"));
}

} // namespace
