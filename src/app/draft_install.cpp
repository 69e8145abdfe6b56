// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/draft_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "export/animation_file_host.h"
#include "export/decompose_gif_dialog.h"
#include "export/draft_file.h"
#include "export/export_host.h"
#include "export/gif_input.h"

namespace {

// The animation-file host over the main window; a child of it, so it lives as long.
class WindowAnimationFileHost final : public QObject, public AnimationFileHost {
public:
    explicit WindowAnimationFileHost(MainWindow& window) : QObject(&window), window_(window) {}

    CoreServices& services() override { return window_.state().core; }
    FrameDocument& frames() override { return window_.state().core; }
    WorkBoards& canvases() override { return window_.state().board.canvases; }
    BoardDocument& boardDocument() override { return window_.state().board.document; }
    FrameListView& frameView() override { return window_.frameView(); }
    QWidget* dialogParent() override { return &window_; }
    void stopRecording() override { window_.exportHost().stopRecording(); }

private:
    MainWindow& window_;
};

} // namespace

AnimationFileHost& installAnimationFiles(MainWindow& window)
{
    auto* host = new WindowAnimationFileHost(window);
    MainMenus& menus = window.menus();
    menus.setHandler(QStringLiteral("saveDraft"), [host] { saveDraft(*host); });
    menus.setHandler(QStringLiteral("openDraft"), [host] { openDraft(*host); });
    menus.setHandler(QStringLiteral("openGifAnimation"), [host] { openGifAnimation(*host); });
    menus.setHandler(QStringLiteral("openDecomposeGifDialog"), [host] { openDecomposeGifDialog(*host); });
    return *host;
}
