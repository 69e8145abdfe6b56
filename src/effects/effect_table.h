// SPDX-License-Identifier: GPL-3.0-or-later
// The effects, one row each in the order of the 特效 menu: the items that open their
// windows and the operation those items run. The menus and the main window's setup read
// the rows from here, so an effect is its row and its own files.
#pragma once

#include <span>

class EffectsHost;

struct EffectEntry {
    const char* operation;    // the menus' name of the opener ("openSnowEffectDialog")
    const char* menuCaption;  // its item in 特效
    const char* popupCaption; // its item in the board's pop-up menu; "" when it has none
    // A new window of the effect, shown over the host's window; returns at once.
    void (*open)(EffectsHost& host);
};

// Every effect, in menu order.
std::span<const EffectEntry> effectTable();
