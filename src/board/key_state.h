// SPDX-License-Identifier: GPL-3.0-or-later
// The keys held during a board mouse event or a key press in 文字框.
#pragma once

#include <qnamespace.h>

// The widget reports the keys as a number, 1 with Ctrl and 2 with Shift added together;
// the tools compare whole states, so Ctrl with Shift counts as neither.
enum class KeyState {
    None = 0,
    Ctrl = 1,
    Shift = 2,
    CtrlShift = 3,
};

// The keys a state is made of, with the number each adds.
struct KeyRow {
    Qt::KeyboardModifier modifier;
    KeyState key;
};
inline constexpr KeyRow kKeyRows[] = {
    {Qt::ControlModifier, KeyState::Ctrl},
    {Qt::ShiftModifier, KeyState::Shift},
};

// The key state of a reported number; the number stays what it is.
inline KeyState keyStateOf(int number)
{
    return static_cast<KeyState>(number);
}
