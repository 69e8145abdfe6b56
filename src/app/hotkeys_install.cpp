// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hotkeys_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "recording/hotkeys.h"

#include <QAction>

#include <memory>

namespace {

// The menu items whose captions show the keys.
constexpr struct {
    const char* name;
    const char* item;
} kCaptionItems[] = {
    {"录制", "录制/录制/停止"},
    {"暂停", "录制/暂停"},
    {"截图", "工具/截图为帧"},
    {"圈选", "录制/圈选录制区域"},
};

// The hotkeys call into this window: their keyboard watch ends with the host.
class WindowHotkeyHost final : public HotkeyHost {
public:
    explicit WindowHotkeyHost(MainWindow& window) : window_(window) {}
    ~WindowHotkeyHost() override
    {
        if (HotkeyManager* manager = window_.state().recording.hotkeyManager.get())
            manager->uninstallHook();
    }

    RecordingHost& recordingHost() override { return window_.recordingHost(); }
    HotkeyManager& hotkeyManager() override { return *window_.state().recording.hotkeyManager; }
    Settings& settings() override { return *window_.state().core.settings; }
    Prompts& prompts() override { return *window_.state().core.prompts; }
    QWidget* dialogParent() override { return &window_; }
    void setHotkeyCaption(const QString& name, const QString& caption) override
    {
        for (const auto& row : kCaptionItems)
            if (name == QString::fromUtf8(row.name))
                if (QAction* item = window_.menus().action(QString::fromUtf8(row.item)))
                    item->setText(caption);
    }

private:
    MainWindow& window_;
};

} // namespace

void installHotkeys(MainWindow& window)
{
    RecordingState& rec = window.state().recording;
    if (!rec.hotkeyManager)
        rec.hotkeyManager = std::make_unique<HotkeyManager>();
    WindowHotkeyHost& host = window.keep(std::make_unique<WindowHotkeyHost>(window));
    registerStartupHotkeys(host);
    window.menus().setHandler(QStringLiteral("openHotkeySettingsDialog"), [&host] { openHotkeySettingsDialog(host); });
}
