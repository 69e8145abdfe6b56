// SPDX-License-Identifier: GPL-3.0-or-later
// Key events as the hotkeys see them: keysyms to key codes, repeat and system keys
// left out, and the key events inside recorded server data.
#include "platform/key_codes.h"
#include "platform/key_watch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(KeyCodes, KeysymsGiveTheCodesOfTheirKeys)
{
    const struct {
        quint32 keysym;
        int code;
    } cases[] = {
        {0xffbf, 113},               // F2
        {0xffc7, 121},               // F10
        {0x0071, 81},  {0x0051, 81}, // q and Q: one key
        {0x006b, 75},                // k
        {0x0031, 49},  {0x0021, 49}, // 1 and ! on it
        {0xffe3, 17},  {0xffe4, 17}, // both Ctrl keys
        {0xffe1, 16},  {0xffe2, 16}, // both Shift keys
        {0xffe9, 18},  {0xffea, 18}, // both Alt keys
        {0xffb5, 101},               // KP_5
        {0xff9e, 45},                // KP_Insert: the keypad 0 without Num Lock
        {0xff0d, 13},  {0xff8d, 13}, // Return, KP_Enter
        {0xffff, 46},                // Delete
        {0x20ac, 0},                 // EuroSign: no key the hotkeys name
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowsKeyCode(c.keysym), c.code) << std::hex << c.keysym;
}

TEST(KeyCodes, QtKeysWithoutNativeKeysymsFindTheirKeysyms)
{
    EXPECT_EQ(windowsKeyCode(keysymOfQtKey(Qt::Key_F6)), 117);
    EXPECT_EQ(windowsKeyCode(keysymOfQtKey(Qt::Key_Control)), 17);
    EXPECT_EQ(windowsKeyCode(keysymOfQtKey(Qt::Key_Q)), 81);
    EXPECT_EQ(keysymOfQtKey(Qt::Key_unknown), 0u);
}

struct Filtered {
    std::vector<std::pair<KeyMessage, int>> messages;
    KeyMessageFilter filter{[this](KeyMessage m, int code) { messages.emplace_back(m, code); }};
};

constexpr auto D = KeyMessage::Down;
constexpr auto U = KeyMessage::Up;

TEST(KeyMessageFilter, RepeatAndSystemKeysGiveNoMessages)
{
    const struct {
        const char* what;
        std::vector<RawKeyEvent> events;
        std::vector<std::pair<KeyMessage, int>> expected;
    } cases[] = {
        {"press and release", {{true, 113, 10}, {false, 113, 20}}, {{D, 113}, {U, 113}}},
        {"a release and a press at one time is a repeat",
         {{true, 65, 10}, {false, 65, 40}, {true, 65, 40}, {false, 65, 70}, {true, 65, 70}, {false, 65, 90}},
         {{D, 65}, {U, 65}}},
        {"the same key pressed again later is seen anew",
         {{true, 65, 10}, {false, 65, 20}, {true, 65, 21}, {false, 65, 30}},
         {{D, 65}, {U, 65}, {D, 65}, {U, 65}}},
        {"another key at the release's time is no repeat",
         {{true, 17, 10}, {true, 81, 11}, {false, 81, 20}, {true, 82, 20}},
         {{D, 17}, {D, 81}, {U, 81}, {D, 82}}},
        {"F10 and Alt give nothing", {{true, 121, 1}, {false, 121, 2}, {true, 18, 3}, {false, 18, 4}}, {}},
        {"keys while Alt is held give nothing, neither press nor release",
         {{true, 17, 1}, {true, 18, 2}, {true, 88, 3}, {false, 88, 4}, {false, 18, 5}, {false, 17, 6}},
         {{D, 17}, {U, 17}}},
        {"keys without a code give nothing", {{true, 0, 1}, {false, 0, 2}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Filtered f;
        for (const RawKeyEvent& e : c.events)
            f.filter.feed(e);
        f.filter.flush();
        EXPECT_EQ(f.messages, c.expected);
    }
}

TEST(KeyMessageFilter, AReleaseWaitsForTheNextEventOrTheEndOfTheBatch)
{
    Filtered f;
    f.filter.feed({true, 113, 5});
    f.filter.feed({false, 113, 9});
    EXPECT_EQ(f.messages.size(), 1u);
    f.filter.flush();
    EXPECT_EQ(f.messages.size(), 2u);
    f.filter.flush(); // nothing held back any more
    EXPECT_EQ(f.messages.size(), 2u);
}

std::vector<std::uint8_t> event(std::uint8_t type, std::uint8_t keycode, quint32 time, quint16 state = 0)
{
    std::vector<std::uint8_t> bytes(32, 0);
    bytes[0] = type;
    bytes[1] = keycode;
    std::memcpy(&bytes[4], &time, 4);
    std::memcpy(&bytes[28], &state, 2);
    return bytes;
}

TEST(RecordedKeys, OnlyWholeKeyEventsAreRead)
{
    std::vector<std::uint8_t> data;
    for (const auto& e : {event(2, 67, 1000, 0x10), event(6, 0, 1001) /* motion */, event(3 | 0x80, 67, 1002)})
        data.insert(data.end(), e.begin(), e.end());
    const auto torn = event(2, 68, 1003);
    data.insert(data.end(), torn.begin(), torn.begin() + 20);

    RecordedKey keys[8];
    ASSERT_EQ(parseRecordedKeys(data.data(), data.size(), keys, 8), 2u);
    EXPECT_TRUE(keys[0].press);
    EXPECT_EQ(keys[0].keycode, 67);
    EXPECT_EQ(keys[0].time, 1000u);
    EXPECT_EQ(keys[0].state, 0x10);
    EXPECT_FALSE(keys[1].press); // a sent event's flag does not hide its type
    EXPECT_EQ(keys[1].time, 1002u);
    // No more than there is room for.
    EXPECT_EQ(parseRecordedKeys(data.data(), data.size(), keys, 1), 1u);
    EXPECT_EQ(parseRecordedKeys(data.data(), 31, keys, 8), 0u);
}

} // namespace
