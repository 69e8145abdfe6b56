// SPDX-License-Identifier: GPL-3.0-or-later
// The hotkey table: key texts to key codes, registration, and the keys held when a key
// is released.
#include "platform/key_codes.h"
#include "recording/hotkey_manager.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(HotkeyManager, KeyTextsBecomeKeyCodes)
{
    const struct {
        const char* text;
        const char* normalised;
        const char* codes;
    } cases[] = {
        {"Ctrl+Q", "Ctrl+Q", "17+81"},
        {"ctrl+q", "ctrl+q", "17+81"},
        {"Ctrl + Q", "Ctrl+Q", "17+81"},
        {"F2", "F2", "113"},
        {"f12", "f12", "123"},
        {"k", "k", "75"},
        {"K", "K", "75"},
        {"7", "7", "55"},
        {"!", "!", "49"}, // a character typed with Shift: its key
        {"Shift+?", "Shift+?", "16+191"},
        {"Num", "Num", "0"}, // not a name of the table
        {"Num5", "Num5", "101"},
        {"Ctrl+", "Ctrl+", "17+0"}, // not the "," key whose entry an empty name would hit
        {"回车键", "回车键", "13"},
        {"Ctrl+Shift+←", "Ctrl+Shift+←", "17+16+37"},
        {"，", "，", "188"},
        {"F1", "F1", "112"}, // not taken for F10 … F12
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HotkeyManager manager;
        QString text = QString::fromUtf8(c.text);
        manager.registerHotkey(text, "p", nullptr);
        EXPECT_EQ(text, QString::fromUtf8(c.normalised));
        ASSERT_EQ(manager.entries().size(), 1u);
        EXPECT_EQ(manager.entries()[0].keyCodes, QString::fromUtf8(c.codes));
    }
    EXPECT_TRUE(keyTextUsable(QStringLiteral("Ctrl + Q")));
    EXPECT_FALSE(keyTextUsable(QStringLiteral("Ctrl+")));
    EXPECT_FALSE(keyTextUsable(QString()));
    EXPECT_FALSE(keyTextUsable(QStringLiteral("Ctrl+Shift+A+B"))); // four keys are never held
}

// Every code the key-name table names can come from a key of the X server.
TEST(HotkeyManager, EveryNamedKeyHasAKeysym)
{
    int rows = 0;
    const KeysymCode* table = keysymCodes(&rows);
    std::set<int> reachable;
    for (int i = 0; i < rows; ++i)
        for (quint32 k = table[i].first; k <= table[i].last; ++k)
            reachable.insert(windowsKeyCode(k));
    const QRegularExpression entry(QStringLiteral(",[^,]* s?(\\d+)(?=,)"));
    int named = 0;
    for (auto it = entry.globalMatch(keyNameTable()); it.hasNext(); ++named) {
        const int code = it.next().captured(1).toInt();
        EXPECT_TRUE(reachable.count(code)) << code;
    }
    EXPECT_GT(named, 100);
    for (char c = 'A'; c <= 'Z'; ++c)
        EXPECT_TRUE(reachable.count(c));
}

TEST(HotkeyManager, RegisteringTheSameKeysReplacesTheEntry)
{
    HotkeyManager manager;
    QString q1 = "Ctrl+Q", q2 = "ctrl + q", f2 = "F2", f5 = "F5";
    manager.registerHotkey(q1, "圈选", nullptr);
    manager.registerHotkey(f2, "录制", nullptr);
    manager.registerHotkey(q2, "录制", nullptr);
    manager.registerHotkey(f5, "录制", nullptr);
    ASSERT_EQ(manager.entries().size(), 3u);
    EXPECT_EQ(manager.entries()[0].parameter, "录制"); // the Ctrl+Q entry, in its place
    EXPECT_EQ(manager.entries()[0].keyCodes, "17+81");
    EXPECT_EQ(manager.entries()[1].keyCodes, "113");
    EXPECT_EQ(manager.entries()[2].keyCodes, "116");

    QString again = "F 2";
    manager.unregisterHotkey(again);
    EXPECT_EQ(again, "F2");
    ASSERT_EQ(manager.entries().size(), 2u);
    EXPECT_EQ(manager.entries()[1].keyCodes, "116");
}

struct Fired : ::testing::Test {
    HotkeyManager manager;
    std::vector<QString> fired;

    void SetUp() override
    {
        for (const char* key : {"Ctrl+Q", "Q+Ctrl", "F2", "Ctrl+Shift+A", "Ctrl+Shift+B", "A"}) {
            QString text = QString::fromLatin1(key);
            manager.registerHotkey(text, text, [this](const QString& p) { fired.push_back(p); });
        }
    }
    void keys(std::initializer_list<std::pair<KeyMessage, int>> messages)
    {
        for (const auto& [m, code] : messages)
            manager.keyMessage(m, code);
    }
};

constexpr auto D = KeyMessage::Down;
constexpr auto U = KeyMessage::Up;

TEST_F(Fired, TheKeysHeldInPressOrderAreLookedUpOnTheFirstRelease)
{
    keys({{D, 17}, {D, 81}, {U, 17}, {U, 81}});
    EXPECT_EQ(fired, std::vector<QString>{"Ctrl+Q"}); // the second release finds nothing held
    fired.clear();
    keys({{D, 81}, {D, 17}, {U, 81}});
    EXPECT_EQ(fired, std::vector<QString>{"Q+Ctrl"});
    fired.clear();
    keys({{D, 113}, {U, 113}});
    EXPECT_EQ(fired, std::vector<QString>{"F2"});
    for (int slot : manager.heldKeys())
        EXPECT_EQ(slot, 0);
}

TEST_F(Fired, AFourthKeyIsNotHeld)
{
    keys({{D, 17}, {D, 16}, {D, 65}, {D, 66}, {U, 66}});
    EXPECT_EQ(fired, std::vector<QString>{"Ctrl+Shift+A"});
}

TEST_F(Fired, RepeatAddsNothingAndARepressedKeyIsSeenAnew)
{
    keys({{D, 17}, {D, 17}, {D, 17}, {D, 81}, {D, 81}, {U, 81}});
    EXPECT_EQ(fired, std::vector<QString>{"Ctrl+Q"});
    fired.clear();
    // A, released, pressed again: its own hotkey each time.
    keys({{D, 65}, {U, 65}, {D, 65}, {U, 65}});
    EXPECT_EQ(fired, (std::vector<QString>{"A", "A"}));
    fired.clear();
    // A key that goes down while it is held (another came between) is stored once.
    keys({{D, 17}, {D, 81}, {D, 17}, {U, 17}});
    EXPECT_EQ(fired, std::vector<QString>{"Ctrl+Q"});
}

TEST_F(Fired, ACallbackMayChangeTheTable)
{
    QString q = "Ctrl+Q";
    manager.registerHotkey(q, "x", [this](const QString& p) {
        fired.push_back(p);
        QString again = "Ctrl+Q";
        manager.unregisterHotkey(again);
    });
    keys({{D, 17}, {D, 81}, {U, 81}, {D, 17}, {D, 81}, {U, 81}});
    EXPECT_EQ(fired, std::vector<QString>{"x"});
}

TEST_F(Fired, UninstallingDropsEveryEntryAndHeldKey)
{
    keys({{D, 17}});
    manager.installHook();
    EXPECT_TRUE(manager.hookInstalled());
    manager.uninstallHook();
    EXPECT_FALSE(manager.hookInstalled());
    EXPECT_TRUE(manager.entries().empty());
    keys({{D, 81}, {U, 81}});
    EXPECT_TRUE(fired.empty());
}

} // namespace
