// SPDX-License-Identifier: GPL-3.0-or-later
// System-wide hotkeys without registering them anywhere: every key going down and up
// on the desktop is watched, and when a key is released the keys held before it (in
// the order they went down) are looked up in a table of key-code texts such as 17+81
// (Ctrl+Q) and the routine registered for them is called.
#pragma once

#include "platform/key_watch.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

using HotkeyCallback = std::function<void(const QString& parameter)>;

struct HotkeyEntry {
    QString keyCodes;  // the codes of the keys in press order joined by "+"
    QString parameter; // handed to the callback
    HotkeyCallback callback;
    QString keyText; // the key text it was registered with, blanks removed
};

// The key code of one key name ("Q", "F2", "Ctrl", "回车键", "!"); 0 when unknown.
int keyNameToCode(const QString& name);
// The key-code text of a key text with its blanks removed ("Ctrl+Q" → "17+81").
QString keyCodesOf(const QString& keyTextWithoutBlanks);
// True when every key of a key text has a code, so that it can fire.
bool keyTextUsable(const QString& keyText);
// The key-name table, names and codes as the lookup reads them (for tests).
const QString& keyNameTable();

class HotkeyManager {
public:
    HotkeyManager() = default;
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // Removes the blanks from keyText (the caller sees them gone) and registers the
    // key: an entry with the same key codes is replaced, otherwise one is appended.
    void registerHotkey(QString& keyText, const QString& parameter, HotkeyCallback callback);
    // The same normalisation; removes the first entry with the resulting key codes.
    void unregisterHotkey(QString& keyText);
    // Starts watching the keyboard (once).
    KeyWatch::Mode installHook();
    bool hookInstalled() const { return watch_ != nullptr; }
    // Why the watch sees only the program's own windows; empty when it sees every key.
    QString hookLimit() const;
    // Stops watching; every entry is dropped and no key is held.
    void uninstallHook();

    // What the keyboard watch reports, one key message at a time.
    void keyMessage(KeyMessage message, int code);

    const std::vector<HotkeyEntry>& entries() const { return entries_; }
    const std::array<int, 3>& heldKeys() const { return heldKeys_; }

private:
    std::vector<HotkeyEntry> entries_;
    std::array<int, 3> heldKeys_{};
    int lastKeyDown_ = 0;
    std::unique_ptr<KeyWatch> watch_;
};
