// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_texts.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(QtTexts, QtDialogsSpeakChinese)
{
    ASSERT_TRUE(installChineseQtTexts()) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
}
