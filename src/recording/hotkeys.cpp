// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/hotkeys.h"

#include "core/settings.h"
#include "platform/log.h"
#include "platform/prompts.h"
#include "recording/capture.h"
#include "recording/hotkey_manager.h"
#include "recording/hotkey_settings_dialog.h"
#include "recording/recorder.h"
#include "recording/recording_host.h"
#include "recording/sources.h"

#include "core/core_state.h"

#include <QGuiApplication>
#include <QStringList>

#include <iterator>
#include <set>

namespace {

const HotkeyAction kActions[] = {
    {"录制", kKeyHotkeyRecord, "F2", "录制停止", toggleRecording, true},
    {"暂停", kKeyHotkeyPause, "F3", "暂停", togglePause, false},
    {"截图", kKeyHotkeyScreenshot, "F4", "截图至帧", captureToFrame, true},
    {"圈选", kKeyHotkeyRegion, "Ctrl+Q", "圈选录制区域", openRegionOverlay, false},
    {"选择窗口", nullptr, "Ctrl+K", nullptr, toggleWindowPicking, false},
};

HotkeyCallback callbackFor(HotkeyHost& host)
{
    // onHotkey: the entry's parameter names the action.
    return [&host](const QString& parameter) { dispatchHotkey(host, QString(parameter)); };
}

// The names of the actions that have a key in the table now.
std::set<QString> actionsWithKeys(const HotkeyManager& manager)
{
    std::set<QString> names;
    for (const HotkeyEntry& entry : manager.entries())
        names.insert(entry.parameter);
    return names;
}

} // namespace

const HotkeyAction* hotkeyActions(int* count)
{
    *count = int(std::size(kActions));
    return kActions;
}

const HotkeyAction* findHotkeyAction(const QString& name)
{
    for (const HotkeyAction& action : kActions)
        if (name == QString::fromUtf8(action.name))
            return &action;
    return nullptr;
}

QString hotkeyCaption(const HotkeyAction& action, const QString& key)
{
    const QString prefix = QString::fromUtf8(action.captionPrefix);
    return key.isEmpty() ? prefix : prefix + QStringLiteral("  ") + key;
}

void registerStartupHotkeys(HotkeyHost& host)
{
    HotkeyManager& manager = host.hotkeyManager();
    const Settings& settings = host.settings();
    QStringList refused;
    for (const HotkeyAction& action : kActions) {
        const QString name = QString::fromUtf8(action.name);
        QString key = QString::fromUtf8(action.defaultKey);
        if (action.settingKey) {
            const QString read =
                settings.read(QString::fromUtf8(kSectionHotkeys), QString::fromUtf8(action.settingKey));
            if (keyTextUsable(read)) {
                key = read;
            } else {
                refused
                    << QStringLiteral("%1=%2（使用默认的 %3）").arg(QString::fromUtf8(action.settingKey), read, key);
                qCWarning(lcRecording) << "hotkey setting" << action.settingKey << read
                                       << "names an unknown key; the default" << key << "is used";
            }
        }
        // 暂停's caption shows its key as read, blanks and all.
        const QString asRead = key;
        manager.registerHotkey(key, name, callbackFor(host));
        if (action.captionPrefix)
            host.setHotkeyCaption(name, hotkeyCaption(action, name == QStringLiteral("暂停") ? asRead : key));
    }
    if (!refused.isEmpty())
        host.prompts().message(QStringLiteral("快捷键设置中有无法识别的按键，已改用默认快捷键：\n")
                                   + refused.join(QLatin1Char('\n')),
                               QStringLiteral("快捷键"), PromptIcon::Warning);

    if (manager.installHook() == KeyWatch::Mode::OwnWindows) {
        // Without a display (the offscreen platform) there is nobody to tell.
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            host.prompts().message(QStringLiteral("本桌面无法截获全局快捷键，快捷键只在本程序的窗口中有效。"),
                                   QStringLiteral("快捷键"), PromptIcon::Information);
    }
}

void dispatchHotkey(HotkeyHost& host, const QString& name)
{
    const HotkeyAction* action = findHotkeyAction(name);
    if (!action)
        return;
    RecordingHost& recording = host.recordingHost();
    // A save or another loop that lets events through works on the frames as they are.
    if (action->changesFrames && framesBusyFor(recording.services())) {
        qCInfo(lcRecording) << "hotkey" << name << "refused while a long loop runs";
        return;
    }
    action->action(recording);
}

bool changeHotkey(HotkeyHost& host, const QString& name, const QString& keyText)
{
    const HotkeyAction* action = findHotkeyAction(name);
    if (!action || !action->settingKey)
        return false;
    if (!keyTextUsable(keyText)) {
        host.prompts().message(
            QStringLiteral("无法识别的快捷键：%1\n快捷键由按键名和“+”组成，例如 F6 或 Ctrl+Q。").arg(keyText),
            QStringLiteral("设置"), PromptIcon::Warning);
        return false;
    }
    HotkeyManager& manager = host.hotkeyManager();
    const std::set<QString> before = actionsWithKeys(manager);
    // The action's previous key goes: the menu shows the one key that works.
    for (bool found = true; found;) {
        found = false;
        for (const HotkeyEntry& entry : manager.entries())
            if (entry.parameter == name) {
                QString old = entry.keyText;
                manager.unregisterHotkey(old);
                found = true;
                break;
            }
    }
    QString key = keyText;
    manager.registerHotkey(key, name, callbackFor(host));
    host.settings().write(QString::fromUtf8(kSectionHotkeys), QString::fromUtf8(action->settingKey), keyText);

    host.setHotkeyCaption(name, hotkeyCaption(*action, key));
    // An action whose key was taken over has none now.
    const std::set<QString> after = actionsWithKeys(manager);
    for (const QString& other : before)
        if (!after.count(other))
            if (const HotkeyAction* lost = findHotkeyAction(other); lost && lost->captionPrefix)
                host.setHotkeyCaption(other, hotkeyCaption(*lost, {}));
    return true;
}

void openHotkeySettingsDialog(HotkeyHost& host)
{
    HotkeySettingsDialog dialog(host, host.dialogParent());
    dialog.exec();
}
