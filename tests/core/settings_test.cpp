// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings.h"

#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    QString path() const { return settingsPathIn(dir_.path()); }

    QByteArray fileBytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(SettingsTest, StartValuesWithoutAFile)
{
    Settings s(path());
    EXPECT_TRUE(s.path().endsWith("/gifpz.ini"));

    struct Text {
        const char* section;
        const char* key;
        QString value;
    };
    const Text texts[] = {
        {kSectionHotkeys, kKeyHotkeyRecord, "F2"},
        {kSectionHotkeys, kKeyHotkeyPause, "F3"},
        {kSectionHotkeys, kKeyHotkeyScreenshot, "F4"},
        {kSectionHotkeys, kKeyHotkeyRegion, "Ctrl+Q"},
        {kSectionRecording, kKeyFrameLimit, QStringLiteral("不限")},
        {kSectionVersion, kKeyVersion, ""},
    };
    for (const Text& t : texts)
        EXPECT_EQ(s.read(t.section, t.key), t.value) << t.key;

    struct Number {
        const char* section;
        const char* key;
        int value;
    };
    const Number numbers[] = {
        {kSectionRecording, kKeyRecordFormat, 2},     {kSectionRecording, kKeyFramesPerSecond, 3},
        {kSectionRecording, kKeySizeLimit, 512},      {kSectionDrawing, kKeyPenWidth, 1},
        {kSectionDrawing, kKeyPenColour, 0},          {kSectionDrawing, kKeyTextColour, 0},
        {kSectionDrawing, kKeyBrushColour, 0xFFFFFF}, {kSectionDrawing, kKeyBoardBackground, 0xFFFFFF},
        {kSectionDrawing, kKeyFontSize, 9},           {kSectionDrawing, kKeySprayRange, 10},
        {kSectionDrawing, kKeySpraySpeed, 50},        {kSectionDrawing, kKeySprayColour, 0},
    };
    for (const Number& n : numbers)
        EXPECT_EQ(s.readInt(n.section, n.key), n.value) << n.key;

    EXPECT_TRUE(s.readBool(kSectionRecording, kKeyMinimizeWhileRecording));
    EXPECT_TRUE(s.readBool(kSectionRecording, kKeyDither));
    EXPECT_FALSE(s.readBool(kSectionRecording, kKeyRecordCursor));
    EXPECT_FALSE(s.readBool(kSectionRecording, kKeyLoopPlayback));
    EXPECT_FALSE(s.readBool(kSectionRecording, kKeyInterlace));

    // Reading never creates the file; a key outside the table reads empty.
    EXPECT_EQ(s.read(kSectionDrawing, "no such key"), QString());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsTest, BooleansAreTrueOnlyForZhen)
{
    Settings s(path());
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("假"), false},  {"x", false}, {"", false}, {"1", false}, {QStringLiteral("真"), true},
        {QStringLiteral(" 真 "), true},
    };
    for (const auto& [value, expected] : cases) {
        ASSERT_TRUE(s.write(kSectionRecording, kKeyMinimizeWhileRecording, value));
        EXPECT_EQ(s.readBool(kSectionRecording, kKeyMinimizeWhileRecording), expected) << value.toStdString();
    }
}

TEST_F(SettingsTest, ValuesAreWrittenInGbkAtOnce)
{
    Settings s(path());
    ASSERT_TRUE(s.writeBool(kSectionRecording, kKeyRecordCursor, true));
    ASSERT_TRUE(s.writeInt(kSectionDrawing, kKeyPenWidth, -12));
    ASSERT_TRUE(s.write(kSectionHotkeys, kKeyHotkeyRecord, " Ctrl+F5 "));
    EXPECT_EQ(fileBytes(), toGbk(QStringLiteral("[录制设置]\r\n记光标=真\r\n[绘图]\r\n画笔粗细=-12\r\n"
                                                "[快捷键]\r\n录制= Ctrl+F5 \r\n")));
    EXPECT_TRUE(s.readBool(kSectionRecording, kKeyRecordCursor));
    EXPECT_EQ(s.readInt(kSectionDrawing, kKeyPenWidth), -12);

    ASSERT_TRUE(s.writeBool(kSectionRecording, kKeyRecordCursor, false));
    EXPECT_FALSE(s.readBool(kSectionRecording, kKeyRecordCursor));
    EXPECT_EQ(s.read(kSectionRecording, kKeyRecordCursor), QStringLiteral("假"));
}

TEST_F(SettingsTest, ValueThatIsNoNumberReadsAsZero)
{
    Settings s(path());
    const std::pair<QString, int> cases[] = {{"abc", 0}, {"12px", 12}, {"", 0}, {"3.7", 3}};
    for (const auto& [value, expected] : cases) {
        ASSERT_TRUE(s.writeDrawingSetting(kKeyPenWidth, value));
        EXPECT_EQ(s.readInt(kSectionDrawing, kKeyPenWidth), expected) << value.toStdString();
    }
}

TEST_F(SettingsTest, DrawingSettingTakesTheCallersDefault)
{
    Settings s(path());
    EXPECT_EQ(s.readDrawingSetting(kKeyPenWidth), QString());
    EXPECT_EQ(s.readDrawingSetting(kKeyPenWidth, "7"), "7");
    ASSERT_TRUE(s.writeDrawingSetting(kKeySprayColour, "255"));
    EXPECT_EQ(s.readDrawingSetting(kKeySprayColour, "7"), "255");
    EXPECT_EQ(s.readInt(kSectionDrawing, kKeySprayColour), 255);
}

TEST_F(SettingsTest, ChangesByOthersAreSeenAtOnce)
{
    Settings s(path());
    EXPECT_EQ(s.read(kSectionHotkeys, kKeyHotkeyPause), "F3");
    IniFile other(path());
    ASSERT_TRUE(other.write(QString::fromUtf8(kSectionHotkeys), QString::fromUtf8(kKeyHotkeyPause), "F9"));
    EXPECT_EQ(s.read(kSectionHotkeys, kKeyHotkeyPause), "F9");
}

TEST_F(SettingsTest, FailedWriteIsReportedOnce)
{
    QStringList reports;
    Settings s(settingsPathIn(dir_.filePath("missing-folder")), [&](const QString& message) { reports << message; });
    EXPECT_FALSE(s.writeBool(kSectionRecording, kKeyDither, false));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("无法写入设置文件 gifpz.ini："))) << reports[0].toStdString();
    EXPECT_GT(reports[0].size(), QStringLiteral("无法写入设置文件 gifpz.ini：").size());

    // Without a reporter a failure is only the result.
    Settings quiet(settingsPathIn(dir_.filePath("missing-folder")));
    EXPECT_FALSE(quiet.writeDrawingSetting(kKeyPenWidth, "2"));
}
