// SPDX-License-Identifier: GPL-3.0-or-later
// Keys as the hotkeys know them: the key codes of the original platform (65 for A,
// 113 for F2, 17 for Ctrl), which name a key, not the character it types.
#pragma once

#include <QtGlobal>

// The key code of an X keysym; 0 for a keysym no hotkey can name.
int windowsKeyCode(quint32 keysym);

// The keysym of a Qt::Key, for key events that carry no native keysym (the offscreen
// platform); 0 when there is none.
quint32 keysymOfQtKey(int qtKey);

// One row of the keysym table, for tests that compare it with the key-name table.
struct KeysymCode {
    quint32 first;
    quint32 last; // a range of keysyms whose codes rise with them
    int code;     // the code of `first`
};
const KeysymCode* keysymCodes(int* count);
