// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/effects_install.h"

#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "effects/effect_table.h"
#include "effects/effects_host.h"

#include <QLineEdit>

#include <memory>

namespace {

// The effects' view of the window.
class WindowEffectsHost final : public EffectsHost {
public:
    explicit WindowEffectsHost(MainWindow& window) : EffectsHost(window.hostParts()), window_(window) {}

    QString delayBoxText() const override
    {
        const FramePanel* panel = window_.framePanel();
        return panel ? panel->delayBox()->text() : QString();
    }
    void showSelectedFrameDelay() override
    {
        if (FramePanel* panel = window_.framePanel(); panel && panel->currentRow() >= 0)
            panel->delayBox()->setText(panel->delayCell(panel->currentRow()));
    }
    bool recordingOrPlaying() const override
    {
        const AppState& state = window_.state();
        return state.recording.recordingOpen || state.recording.playbackOpen;
    }
    FrameStore::ErrorReporter storeErrorReporter() override
    {
        // As the window gives the store when it opens it: a message box.
        return [&prompts = *window_.state().core.prompts](const QString& message) { prompts.message(message); };
    }

private:
    MainWindow& window_;
};

} // namespace

void installEffects(MainWindow& window)
{
    EffectsHost* host = &window.keep(std::make_unique<WindowEffectsHost>(window));
    MainMenus& menus = window.menus();
    for (const EffectEntry& effect : effectTable())
        menus.setHandler(QString::fromUtf8(effect.operation), [host, open = effect.open] { open(*host); });
}
