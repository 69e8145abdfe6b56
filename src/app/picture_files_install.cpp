// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/picture_files_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "dialogs/file_chooser.h"
#include "export/export_host.h"
#include "export/picture_files.h"

#include <memory>

void installPictureFiles(MainWindow& window)
{
    AppState& state = window.state();
    auto context = std::make_shared<PictureFilesContext>(
        PictureFilesContext{state.core, state.core, window.frameView(), {}, 0xFFFFFF, {}});
    context->stopRecording = [&window] { window.exportHost().stopRecording(); };
    context->choosePictures = [&state] {
        ChooserServices services;
        services.prompts = state.core.prompts.get();
        return openFileChooser(std::move(services), 2, false);
    };
    // The board's size and background when the command runs.
    const auto run = [context, &state](void (*command)(PictureFilesContext&)) {
        return [context, &state, command] {
            context->boardSize = state.board.canvases.mainBoard.size();
            context->boardBackground = state.board.canvases.compositeBoard.backgroundColour();
            command(*context);
        };
    };
    const std::pair<const char*, void (*)(PictureFilesContext&)> commands[] = {
        {"insertPictureFiles", insertPictureFiles},
        {"appendPictureFiles", appendPictureFiles},
        {"saveCurrentFrame", saveCurrentFrame},
        {"saveAllFrames", saveAllFrames},
        {"savePicture", savePicture},
    };
    for (const auto& [operation, command] : commands)
        window.menus().setHandler(QString::fromUtf8(operation), run(command));
}
