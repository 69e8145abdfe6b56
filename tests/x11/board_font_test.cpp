// SPDX-License-Identifier: GPL-3.0-or-later
// 格式/字体 on a real X server, its 确定 clicked with the pointer: the dialog shows the face
// the board writes 宋体 with, and 确定 without a change keeps 宋体, for the board's text
// (still fixed-width) and for a selected text shape.
#include "app/app_state.h"
#include "app/main_window.h"
#include "board/board_widget.h"
#include "platform/qt_texts.h"
#include "support/real_window.h"
#include "support/wait.h"
#include "support/xdotool.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

#include <functional>

#include <gtest/gtest.h>

namespace {

struct BoardFont : RealWindowTest {
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        makeWindow(true);
    }
    void chooseTool(int index)
    {
        window->toolBar()->findChild<QAction*>(QStringLiteral("工具条1/%1").arg(index))->trigger();
    }
    // 文字: a band dragged on the board, the text typed into 文字框 and stored with Ctrl+Enter.
    void writeText(QPoint from, const QString& text)
    {
        chooseTool(1);
        BoardWidget* board = window->board();
        QTest::mousePress(board, Qt::LeftButton, {}, from);
        QTest::mouseMove(board, from + QPoint(100, 15));
        QTest::mouseRelease(board, Qt::LeftButton, {}, from + QPoint(200, 30));
        QPlainTextEdit* box = window->textBox();
        ASSERT_TRUE(box->isVisible());
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    }
    // 格式/字体 with 确定 clicked at once; the face the dialog showed, empty when it did
    // not end by that click.
    QString confirmFontDialog() { return QFontInfo(fontDialogConfirmed()).family(); }
    // 格式/字体, `change` made in the chooser, then 确定 clicked; the font the dialog opened
    // on, no family when it did not end by that click.
    QFont fontDialogConfirmed(const std::function<void(QFontDialog*)>& change = {})
    {
        QFont shown;
        bool ended = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QPointer<QDialog> open(dialog);
            // However this ends, the dialog does not stay open.
            const auto closeLeftOpen = qScopeGuard([&] {
                ended = !open || !open->isVisible();
                if (!ended)
                    open->reject();
            });
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            auto* fonts = dialog->findChild<QFontDialog*>();
            ASSERT_NE(fonts, nullptr);
            QPushButton* ok = nullptr;
            for (QDialogButtonBox* buttons : dialog->findChildren<QDialogButtonBox*>())
                if (buttons->button(QDialogButtonBox::Ok) && buttons->isVisible())
                    ok = buttons->button(QDialogButtonBox::Ok);
            ASSERT_NE(ok, nullptr);
            shown = fonts->currentFont();
            if (change)
                change(fonts);
            for (int attempt = 0; attempt < 3 && open && open->isVisible(); ++attempt) {
                dialog->raise();
                dialog->activateWindow();
                // From elsewhere in the dialog: a move to where the pointer already is
                // would wait for a motion that never comes.
                ASSERT_TRUE(xdotool(at(dialog->mapToGlobal(QPoint(5, 5)))));
                ASSERT_TRUE(xdotool(at(ok->mapToGlobal(ok->rect().center()))
                                    << QStringLiteral("click") << QStringLiteral("1")));
                waitUntil([&] { return !open || !open->isVisible(); }, 2000);
            }
        });
        window->menus().action(QStringLiteral("格式/字体"))->trigger();
        EXPECT_TRUE(ended) << "确定 did not end the dialog";
        return ended ? shown : QFont(QStringList{});
    }
    // Whether the board writes every letter with the same advance.
    bool boardWritesFixedWidth() const
    {
        const Canvas& board = state->board.canvases.mainBoard;
        return board.textExtent(QStringLiteral("iiii")).width() == board.textExtent(QStringLiteral("WWWW")).width();
    }
};

TEST_F(BoardFont, OkWithoutAChangeKeepsTheBoardsFontName)
{
    const Canvas& board = state->board.canvases.mainBoard;
    ASSERT_EQ(board.font().name, QStringLiteral("宋体"));
    ASSERT_TRUE(boardWritesFixedWidth());
    writeText(QPoint(20, 20), QStringLiteral("Hello World 123"));
    ASSERT_EQ(state->board.document.shapeList.count(), 1);

    const QString shown = confirmFontDialog();
    EXPECT_EQ(shown, QFontInfo(toQFont(board.font())).family()) << "the face 宋体 is written with";
    EXPECT_EQ(board.font().name, QStringLiteral("宋体"));
    EXPECT_TRUE(boardWritesFixedWidth());
    writeText(QPoint(20, 80), QStringLiteral("Hello World 123"));
    ASSERT_EQ(state->board.document.shapeList.count(), 2);
    EXPECT_EQ(state->board.document.shapeList.at(2).style.font.name, QStringLiteral("宋体"));
    EXPECT_EQ(QFontInfo(window->textBox()->font()).family(), QFontInfo(toQFont(board.font())).family())
        << "文字框 writes as the board does";

    // A selected text shape keeps its font the same way.
    chooseTool(0);
    const Rect r = state->board.document.shapeList.at(1).rect;
    QTest::mouseClick(window->board(), Qt::LeftButton, {}, QPoint(r.left + 5, r.top + 5));
    ASSERT_EQ(state->board.document.selectedShape, 1);
    EXPECT_FALSE(confirmFontDialog().isEmpty());
    EXPECT_EQ(state->board.document.shapeList.at(1).style.font.name, QStringLiteral("宋体"));
}

// A face chosen by family and style, then 格式/字体 again: the dialog opens on that face, and
// 确定 without a change keeps the board's font; new texts are written in it.
TEST_F(BoardFont, TheStyleChosenIsTheOneTheDialogOpensOnAndKeeps)
{
    struct Case {
        const char* family;
        const char* style;
        bool bold;
        bool italic;
    };
    const Case cases[] = {
        {"DejaVu Sans", "Bold", true, false},
        {"DejaVu Serif", "Bold", true, false},
        {"DejaVu Serif", "Book", false, false},
        {"DejaVu Sans", "Bold Oblique", true, true},
    };
    installChineseQtTexts(); // as the program has Qt's texts
    const Canvas& board = state->board.canvases.mainBoard;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.style);
        const QString family = QString::fromUtf8(c.family);
        if (!QFontDatabase::styles(family).contains(QString::fromUtf8(c.style)))
            GTEST_SKIP() << c.family << " " << c.style << " is not installed";
        ASSERT_FALSE(fontDialogConfirmed([&](QFontDialog* fonts) {
                         fonts->setCurrentFont(QFontDatabase::font(family, QString::fromUtf8(c.style), 20));
                     })
                         .family()
                         .isEmpty());
        ASSERT_EQ(board.font().name, family);
        ASSERT_EQ(board.font().bold, c.bold);
        ASSERT_EQ(board.font().italic, c.italic);
        ASSERT_EQ(board.font().size, 20);

        const CanvasFont chosen = board.font();
        const QFont shown = fontDialogConfirmed();
        EXPECT_EQ(shown.family(), family);
        EXPECT_EQ(QFontDatabase::styleString(shown), QString::fromUtf8(c.style)) << "the face the dialog opens on";
        EXPECT_EQ(board.font(), chosen) << "确定 without a change changes nothing";
        EXPECT_EQ(QFontInfo(window->textBox()->font()).italic(), c.italic) << "文字框 writes as the board does";
        EXPECT_EQ(QFontInfo(window->textBox()->font()).bold(), c.bold);
    }
}

} // namespace
