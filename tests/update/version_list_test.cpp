// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/version_list.h"
#include "update_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionList, OffersAnyOtherVersionWithItsFields)
{
    const auto offer =
        readVersionList(versionList(QStringLiteral("2.9.0.0"), QStringLiteral("a.dll\r\nprog.exe\r\nend"),
                                    QStringLiteral("修正\r\n<b>两行</b>"), QStringLiteral("真")),
                        QStringLiteral("3.0.0.0"));
    ASSERT_TRUE(offer.has_value()); // an older version text counts as new
    EXPECT_EQ(offer->version, QStringLiteral("2.9.0.0"));
    EXPECT_EQ(offer->files, (QStringList{QStringLiteral("a.dll"), QStringLiteral("prog.exe"), QStringLiteral("end")}));
    EXPECT_EQ(offer->notes, QStringLiteral("修正\r\n<b>两行</b>"));
    EXPECT_TRUE(offer->isForced());
}

TEST(VersionList, ListsThatOfferNothing)
{
    const QString recorded = QStringLiteral("3.0.0.0");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"the recorded version", versionList(recorded, QStringLiteral("prog"))},
        {"no 版本 anywhere", toGbk(QStringLiteral("[Version]\r\n4.0\r\n[files]\r\nprog\r\n[end]\r\n"))},
        {"empty answer", QByteArray()},
        {"no [版本] field", toGbk(QStringLiteral("[更新软件]\r\nprog\r\n[更新说明]\r\n新版本\r\n[结束]\r\n"))},
        {"empty [版本] value", toGbk(QStringLiteral("[版本]\r\n\r\n[更新软件]\r\nprog\r\n[结束]\r\n"))},
        {"no [更新软件] field", toGbk(QStringLiteral("[版本]\r\n4.0\r\n[更新说明]\r\nx\r\n[结束]\r\n"))},
        {"empty [更新软件] value", versionList(QStringLiteral("4.0"), QString())},
        {"no tag line after the last field", toGbk(QStringLiteral("[版本]\r\n4.0\r\n[更新软件]\r\nprog\r\n"))},
        {"not GBK, not a list", QByteArray("\xff\xfe\x00\x81\x30", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readVersionList(c.bytes, recorded).has_value());
    }
}

TEST(VersionList, TheGreedyForcedFieldRunsToTheLastTagLine)
{
    // [强行更新] before another field takes that field in: the update is not forced.
    const QByteArray bytes = toGbk(QStringLiteral("[版本]\r\n4.0\r\n[更新软件]\r\nprog\r\n[强行更新]\r\n真\r\n"
                                                  "[更新说明]\r\n无\r\n[结束]\r\n"));
    const auto offer = readVersionList(bytes, QStringLiteral("3.0.0.0"));
    ASSERT_TRUE(offer.has_value());
    EXPECT_FALSE(offer->isForced());
    EXPECT_EQ(offer->notes, QStringLiteral("无"));
    const auto unforced = readVersionList(versionList(QStringLiteral("4.0"), QStringLiteral("p")), QStringLiteral("3"));
    ASSERT_TRUE(unforced.has_value());
    EXPECT_FALSE(unforced->isForced());
    EXPECT_TRUE(unforced->notes.isEmpty());
}

} // namespace
