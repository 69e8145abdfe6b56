// SPDX-License-Identifier: GPL-3.0-or-later
// The font dialog: OK gives the choice; Esc anywhere in it and 取消 end it with nothing.
// It shows the face the board writes with, and OK without a change keeps the font's name.
#include "platform/font_dialog.h"

#include "platform/qt_texts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

TEST(FontDialog, EscAndCancelEndItWithNothingChosen)
{
    FontChoice current;
    current.font.name = QStringLiteral("Sans");
    current.font.size = 12;
    current.colour = 0x0000FF;
    struct Case {
        const char* name;
        std::function<void(QDialog&)> end;
        bool chosen;
    };
    auto button = [](QDialog& d, QDialogButtonBox::StandardButton which) {
        for (QDialogButtonBox* box : d.findChildren<QDialogButtonBox*>())
            if (box->isVisible() && box->button(which))
                return box->button(which);
        return static_cast<QPushButton*>(nullptr);
    };
    const Case cases[] = {
        {"Esc in the font chooser",
         [](QDialog& d) {
             QWidget* focus = d.focusWidget() ? d.focusWidget() : d.findChild<QFontDialog*>();
             QTest::keyClick(focus, Qt::Key_Escape);
         },
         false},
        {"取消", [&](QDialog& d) { button(d, QDialogButtonBox::Cancel)->click(); }, false},
        {"确定", [&](QDialog& d) { button(d, QDialogButtonBox::Ok)->click(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool leftOpen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->windowTitle(), "字体");
            c.end(*dialog);
            // A dialog still open a moment later was not ended: note it and close it.
            QTimer::singleShot(300, [&, dialog = QPointer<QDialog>(dialog)] {
                if (dialog && dialog->isVisible()) {
                    leftOpen = true;
                    dialog->reject();
                }
            });
        });
        const std::optional<FontChoice> result = askFontAndColour(current, nullptr);
        QTest::qWait(350);
        EXPECT_FALSE(leftOpen) << "the dialog stayed open";
        EXPECT_EQ(result.has_value(), c.chosen);
        if (result) {
            EXPECT_EQ(result->font.size, 12);
            EXPECT_EQ(result->colour, current.colour);
        }
    }
}

TEST(FontDialog, ShowsTheFaceTheBoardWritesWithAndKeepsTheNameWhenLeftAsItIs)
{
    struct Case {
        const char* name;   // the board's font name
        const char* choose; // a face chosen in the dialog, or nothing
        const char* kept;   // the name OK gives
    };
    const Case cases[] = {
        {"宋体", nullptr, "宋体"},
        {"黑体", nullptr, "黑体"},
        {"楷体", nullptr, "楷体"},
        {"WenQuanYi Micro Hei", nullptr, "WenQuanYi Micro Hei"},
        // 宋体 is written in the fixed-width face: another face is another font.
        {"宋体", "WenQuanYi Micro Hei", "WenQuanYi Micro Hei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " / " << (c.choose ? c.choose : "unchanged"));
        FontChoice current;
        current.font.name = QString::fromUtf8(c.name);
        current.font.size = 12;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* fonts = dialog->findChild<QFontDialog*>();
            ASSERT_NE(fonts, nullptr);
            shown = QFontInfo(fonts->currentFont()).family();
            if (c.choose)
                fonts->setCurrentFont(QFont(QString::fromUtf8(c.choose)));
            dialog->accept();
        });
        const std::optional<FontChoice> result = askFontAndColour(current, nullptr);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(shown, QFontInfo(toQFont(current.font)).family()) << "the face the board writes with";
        EXPECT_EQ(result->font.name, QString::fromUtf8(c.kept));
        EXPECT_EQ(result->font.size, 12);
    }
}

// The four style flags go into the dialog and come back as they were: it opens on the face
// of the family that has them (whatever the face list starts with, and with Qt's texts in
// Chinese as the program has them), and 确定 without a change gives the same flags.
TEST(FontDialog, OpensOnTheFaceOfTheFlagsAndGivesThemBackUnchanged)
{
    installChineseQtTexts();
    struct Case {
        const char* family;
        bool bold;
        bool italic;
        bool underline;
        bool strikeout;
    };
    const Case cases[] = {
        {"DejaVu Sans", true, false, false, false},   {"DejaVu Sans", false, false, false, false},
        {"DejaVu Sans", true, true, true, false},     {"DejaVu Serif", true, false, false, true},
        {"DejaVu Serif", false, false, false, false}, {"DejaVu Serif", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " bold " << c.bold << " italic " << c.italic);
        if (!QFontDatabase::hasFamily(QString::fromUtf8(c.family)))
            GTEST_SKIP() << c.family << " is not installed";
        FontChoice current;
        current.font.name = QString::fromUtf8(c.family);
        current.font.size = 20;
        current.font.bold = c.bold;
        current.font.italic = c.italic;
        current.font.underline = c.underline;
        current.font.strikeout = c.strikeout;
        current.colour = 0x123456;
        QFont shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* fonts = dialog->findChild<QFontDialog*>();
            ASSERT_NE(fonts, nullptr);
            shown = fonts->currentFont();
            dialog->accept();
        });
        const std::optional<FontChoice> result = askFontAndColour(current, nullptr);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(shown.family(), current.font.name);
        EXPECT_EQ(shown.bold(), c.bold) << "the face shown: " << shown.styleName().toStdString();
        EXPECT_EQ(shown.italic(), c.italic) << "the face shown: " << shown.styleName().toStdString();
        EXPECT_EQ(shown.pointSize(), 20);
        EXPECT_EQ(result->font, current.font) << "确定 without a change changes nothing";
        EXPECT_EQ(result->colour, current.colour);
    }
}

} // namespace
