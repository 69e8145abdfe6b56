// SPDX-License-Identifier: GPL-3.0-or-later
// The program's five hotkeys: four whose keys the user sets in section "快捷键"
// (record, pause, screenshot, region) and the fixed Ctrl+K for picking the window to
// record; what each one does, and the settings dialog "设置" that changes them.
#pragma once

#include <QString>

class HotkeyManager;
class Prompts;
class QWidget;
class RecordingHost;
class Settings;

// What the hotkeys need of the program around them.
class HotkeyHost {
public:
    virtual ~HotkeyHost() = default;
    virtual RecordingHost& recordingHost() = 0;
    virtual HotkeyManager& hotkeyManager() = 0;
    virtual Settings& settings() = 0;
    virtual Prompts& prompts() = 0;
    // The caption of the menu item that shows the key of a hotkey ("录制停止  F2").
    virtual void setHotkeyCaption(const QString& name, const QString& caption) = 0;
    virtual QWidget* dialogParent() = 0;
};

// The hotkeys, by the name each is registered with.
struct HotkeyAction {
    const char* name;          // "录制", "暂停", "截图", "圈选", "选择窗口"
    const char* settingKey;    // key in "快捷键"; null for the fixed key
    const char* defaultKey;    // "F2", "F3", "F4", "Ctrl+Q", "Ctrl+K"
    const char* captionPrefix; // the menu item's caption before its key; null: a fixed caption
    void (*action)(RecordingHost&);
    bool changesFrames; // refused while a long loop lets events through
};
const HotkeyAction* hotkeyActions(int* count);
const HotkeyAction* findHotkeyAction(const QString& name);
// A menu caption with its key after two blanks; the prefix alone for no key.
QString hotkeyCaption(const HotkeyAction& action, const QString& key);

// Reads the four keys (a key whose names are not all known keeps its default and the
// user is told), registers them and the fixed Ctrl+K, shows the keys in the menu
// captions and starts watching the keyboard. Tells the user once when the keys can
// only be seen in the program's own windows.
void registerStartupHotkeys(HotkeyHost& host);
// Runs the action of a hotkey name; any other name does nothing.
void dispatchHotkey(HotkeyHost& host, const QString& name);
// The settings dialog's "修改": registers the text as the hotkey's key, in place of
// the key it had, and saves it. A text that names an unknown key is refused with a
// message. True when the key was taken.
bool changeHotkey(HotkeyHost& host, const QString& name, const QString& keyText);
// The menu item 工具/设置: the dialog, modal over the main window.
void openHotkeySettingsDialog(HotkeyHost& host);
