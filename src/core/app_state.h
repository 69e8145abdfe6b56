// SPDX-License-Identifier: GPL-3.0-or-later
// The application state: every value the program keeps while it runs, grouped by the
// subsystem that owns it. Made by initProgram at start-up, released by exitProgram.
#pragma once

#include "board/board_state.h"
#include "core/file_helpers.h"
#include "core/frame_store.h"
#include "core/settings.h"
#include "export/export_state.h"
#include "recording/recording_state.h"
#include "platform/file_dialog.h"
#include "platform/prompts.h"

#include <memory>

struct CoreGlobals {
    QString settingsPath;               // program folder + "/gifpz.ini"
    std::unique_ptr<Settings> settings; // over settingsPath
    FrameStore frameStore;              // the store file and the frame list
    int currentFrame = 0;
    bool delayFactorEdited = false;
    // True while a long loop (saving, drafts) lets other events through: commands that
    // change the frames refuse to run meanwhile.
    bool longLoopRunning = false;
};


struct AppState {
    // Platform services; tests put answering fakes here.
    std::unique_ptr<Prompts> prompts;
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<CommonDialog> commonDialog;

    CoreGlobals core;
    BoardGlobals board;
    RecordingGlobals recording;
    ExportGlobals exporting;
};

// initGlobals then initClassGlobals: every value gets its start-up value.
std::unique_ptr<AppState> initProgram();
void initGlobals(AppState& state);
void initClassGlobals(AppState& state);

// The exit routine: releaseGlobals then releaseClassGlobals. Safe to call twice.
void exitProgram(AppState& state);
void releaseGlobals(AppState& state);
void releaseClassGlobals(AppState& state);
