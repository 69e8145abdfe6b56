// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_state.h"

std::unique_ptr<AppState> initProgram()
{
    auto state = std::make_unique<AppState>();
    initGlobals(*state);
    initClassGlobals(*state);
    return state;
}

void initGlobals(AppState& state)
{
    state.core.prompts = std::make_unique<DialogPrompts>();
    state.core.fileDialogs = std::make_unique<QtFileDialogs>();
    state.core.commonDialog = std::make_unique<CommonDialog>(*state.core.fileDialogs);
    state.core.currentFrame = 0;
    state.core.delayFactorEdited = false;
    state.core.frameFormat = PictureFormat::asCaptured;
    state.screenColorTool = std::make_unique<ScreenColorTool>();
}

void initClassGlobals(AppState& state)
{
    // The screen-colour tool's search state is made with the tool (initGlobals).
    state.recording.hotkeyManager = std::make_unique<HotkeyManager>();
}

void exitProgram(AppState& state)
{
    releaseGlobals(state);
    releaseClassGlobals(state);
}

void releaseGlobals(AppState& state)
{
    // The store file itself went with the main window; only the records are left.
    state.core.frameStore.closeAndDelete();
    state.board.document.clearShapes();
    state.board.document.clearShapeClipboard();
    state.core.settings.reset();
    state.core.settingsPath.clear();
    state.core.commonDialog.reset();
    state.core.fileDialogs.reset();
    state.core.prompts.reset();
    state.screenColorTool.reset();
}

void releaseClassGlobals(AppState& state)
{
    // Destroying the manager stops its keyboard watch.
    state.recording.hotkeyManager.reset();
}
