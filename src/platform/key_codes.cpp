// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/key_codes.h"

#include <Qt>

#include <iterator>

namespace {

// Every key the key-name table of the hotkeys names, by the keysyms that the X server
// gives for it (column 0 of the key map, or a character typed with Shift on a US
// layout, which own-window key events carry).
constexpr KeysymCode kCodes[] = {
    {0xffbe, 0xffd5, 112}, // F1 … F24
    {0x0041, 0x005a, 65},
    {0x0061, 0x007a, 65}, // letters
    {0x0030, 0x0039, 48}, // digits
    {0x002d, 0x002d, 189},
    {0x003d, 0x003d, 187},
    {0x0060, 0x0060, 192},
    {0x005b, 0x005b, 219},
    {0x005d, 0x005d, 221},
    {0x003b, 0x003b, 186},
    {0x0027, 0x0027, 222},
    {0x002c, 0x002c, 188},
    {0x002e, 0x002e, 190},
    {0x002f, 0x002f, 191},
    {0x005c, 0x005c, 220},
    {0x0020, 0x0020, 32},  // space
    {0xff0d, 0xff0d, 13},  // Return
    {0xff8d, 0xff8d, 13},  // KP_Enter
    {0xffe5, 0xffe5, 20},  // Caps_Lock
    {0xff1b, 0xff1b, 27},  // Escape
    {0xff09, 0xff09, 9},   // Tab
    {0xfe20, 0xfe20, 9},   // ISO_Left_Tab (Shift+Tab)
    {0xff08, 0xff08, 8},   // BackSpace
    {0xffe3, 0xffe3, 17},  // Control_L
    {0xffe4, 0xffe4, 17},  // Control_R
    {0xffe1, 0xffe1, 16},  // Shift_L
    {0xffe2, 0xffe2, 16},  // Shift_R
    {0xffe9, 0xffe9, 18},  // Alt_L
    {0xffea, 0xffea, 18},  // Alt_R
    {0xffe7, 0xffe7, 18},  // Meta_L
    {0xffe8, 0xffe8, 18},  // Meta_R
    {0xfe03, 0xfe03, 18},  // ISO_Level3_Shift (AltGr)
    {0xff7f, 0xff7f, 144}, // Num_Lock
    {0xff14, 0xff14, 145}, // Scroll_Lock
    {0xff13, 0xff13, 19},  // Pause
    {0xff56, 0xff56, 34},  // Next (PageDown)
    {0xff55, 0xff55, 33},  // Prior (PageUp)
    {0xff50, 0xff50, 36},  // Home
    {0xff57, 0xff57, 35},  // End
    {0xffff, 0xffff, 46},  // Delete
    {0xff63, 0xff63, 45},  // Insert
    {0xff6b, 0xff6b, 3},   // Break
    {0xff51, 0xff51, 37},
    {0xff52, 0xff52, 38},
    {0xff53, 0xff53, 39},
    {0xff54, 0xff54, 40},  // arrows
    {0xffb0, 0xffb9, 96},  // KP_0 … KP_9
    {0xffae, 0xffae, 110}, // KP_Decimal
    {0xffab, 0xffab, 107}, // KP_Add
    {0xffad, 0xffad, 109}, // KP_Subtract
    {0xffaa, 0xffaa, 106}, // KP_Multiply
    {0xffaf, 0xffaf, 111}, // KP_Divide
    // The keypad without Num Lock: the keys it then stands for.
    {0xff95, 0xff95, 36},
    {0xff96, 0xff96, 37},
    {0xff97, 0xff97, 38},
    {0xff98, 0xff98, 39},
    {0xff99, 0xff99, 40},
    {0xff9a, 0xff9a, 33},
    {0xff9b, 0xff9b, 34},
    {0xff9c, 0xff9c, 35},
    {0xff9d, 0xff9d, 12},
    {0xff9e, 0xff9e, 45},
    {0xff9f, 0xff9f, 46},
    {0xffeb, 0xffeb, 91}, // Super_L
    {0xffec, 0xffec, 92}, // Super_R
    {0xff67, 0xff67, 93}, // Menu
    {0xff61, 0xff61, 44}, // Print
    // Characters typed with Shift: the key they are on.
    {0x0021, 0x0021, 49},
    {0x0040, 0x0040, 50},
    {0x0023, 0x0023, 51},
    {0x0024, 0x0024, 52},
    {0x0025, 0x0025, 53},
    {0x005e, 0x005e, 54},
    {0x0026, 0x0026, 55},
    {0x002a, 0x002a, 56},
    {0x0028, 0x0028, 57},
    {0x0029, 0x0029, 48},
    {0x005f, 0x005f, 189},
    {0x002b, 0x002b, 187},
    {0x007b, 0x007b, 219},
    {0x007d, 0x007d, 221},
    {0x003a, 0x003a, 186},
    {0x0022, 0x0022, 222},
    {0x003c, 0x003c, 188},
    {0x003e, 0x003e, 190},
    {0x003f, 0x003f, 191},
    {0x007c, 0x007c, 220},
    {0x007e, 0x007e, 192},
};

} // namespace

int windowsKeyCode(quint32 keysym)
{
    for (const KeysymCode& row : kCodes)
        if (keysym >= row.first && keysym <= row.last)
            return row.code + int(keysym - row.first);
    return 0;
}

const KeysymCode* keysymCodes(int* count)
{
    *count = int(std::size(kCodes));
    return kCodes;
}

quint32 keysymOfQtKey(int qtKey)
{
    // Latin-1 keys share their numbers with their keysyms.
    if (qtKey >= 0x20 && qtKey <= 0xff)
        return quint32(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0xffbe + quint32(qtKey - Qt::Key_F1);
    static constexpr struct {
        int key;
        quint32 keysym;
    } kSpecial[] = {
        {Qt::Key_Escape, 0xff1b},  {Qt::Key_Tab, 0xff09},        {Qt::Key_Backtab, 0xfe20}, {Qt::Key_Backspace, 0xff08},
        {Qt::Key_Return, 0xff0d},  {Qt::Key_Enter, 0xff8d},      {Qt::Key_Insert, 0xff63},  {Qt::Key_Delete, 0xffff},
        {Qt::Key_Pause, 0xff13},   {Qt::Key_Print, 0xff61},      {Qt::Key_Home, 0xff50},    {Qt::Key_End, 0xff57},
        {Qt::Key_Left, 0xff51},    {Qt::Key_Up, 0xff52},         {Qt::Key_Right, 0xff53},   {Qt::Key_Down, 0xff54},
        {Qt::Key_PageUp, 0xff55},  {Qt::Key_PageDown, 0xff56},   {Qt::Key_Shift, 0xffe1},   {Qt::Key_Control, 0xffe3},
        {Qt::Key_Alt, 0xffe9},     {Qt::Key_AltGr, 0xfe03},      {Qt::Key_Meta, 0xffeb},    {Qt::Key_CapsLock, 0xffe5},
        {Qt::Key_NumLock, 0xff7f}, {Qt::Key_ScrollLock, 0xff14}, {Qt::Key_Menu, 0xff67},
    };
    for (const auto& row : kSpecial)
        if (row.key == qtKey)
            return row.keysym;
    return 0;
}
