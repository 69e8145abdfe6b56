// SPDX-License-Identifier: GPL-3.0-or-later
// The data of RECORD replies as the server sends it: the key events read from it go
// through the repeat and system-key filter into a hotkey table. Nothing may crash, and
// no more than three keys are ever held.
#include "platform/key_watch.h"
#include "recording/hotkey_manager.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HotkeyManager* manager = [] {
        auto* m = new HotkeyManager;
        for (const char* key : {"Ctrl+Q", "F2", "Ctrl+Shift+A", "A"}) {
            QString text = QString::fromLatin1(key);
            m->registerHotkey(text, text, [](const QString&) {});
        }
        return m;
    }();
    RecordedKey keys[64];
    const size_t n = parseRecordedKeys(data, size, keys, 64);
    if (n > size / 32)
        abort();
    KeyMessageFilter filter([](KeyMessage m, int code) { manager->keyMessage(m, code); });
    for (size_t i = 0; i < n; ++i)
        filter.feed(RawKeyEvent{keys[i].press, keys[i].keycode, keys[i].time});
    filter.flush();
    int held = 0;
    for (int slot : manager->heldKeys())
        held += slot != 0;
    if (held > 3)
        abort();
    return 0;
}
