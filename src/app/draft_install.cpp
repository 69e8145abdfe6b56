// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/draft_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "export/animation_file_host.h"
#include "export/decompose_gif_dialog.h"
#include "export/draft_file.h"
#include "export/export_host.h"
#include "export/gif_input.h"

#include <memory>

namespace {

// The animation-file host over the main window.
class WindowAnimationFileHost final : public AnimationFileHost {
public:
    explicit WindowAnimationFileHost(MainWindow& window) : AnimationFileHost(window.hostParts()), window_(window) {}

    void stopRecording() override { window_.exportHost().stopRecording(); }

private:
    MainWindow& window_;
};

} // namespace

AnimationFileHost& installAnimationFiles(MainWindow& window)
{
    AnimationFileHost* host = &window.keep(std::make_unique<WindowAnimationFileHost>(window));
    MainMenus& menus = window.menus();
    menus.setHandler(QStringLiteral("saveDraft"), [host] { saveDraft(*host); });
    menus.setHandler(QStringLiteral("openDraft"), [host] { openDraft(*host); });
    menus.setHandler(QStringLiteral("openGifAnimation"), [host] { openGifAnimation(*host); });
    menus.setHandler(QStringLiteral("openDecomposeGifDialog"), [host] { openDecomposeGifDialog(*host); });
    return *host;
}
