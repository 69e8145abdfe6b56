// SPDX-License-Identifier: GPL-3.0-or-later
// The font dialog: OK gives the choice; Esc anywhere in it and 取消 end it with nothing.
#include "platform/font_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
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

} // namespace
