// SPDX-License-Identifier: GPL-3.0-or-later
// The application state: every value the program keeps while it runs, grouped by the
// subsystem that owns it. Made by initProgram at start-up, released by exitProgram.
#pragma once

#include "board/board_state.h"
#include "core/core_state.h"
#include "dialogs/screen_colour_tool.h"
#include "export/export_state.h"
#include "recording/recording_state.h"

#include <memory>

struct AppState {
    CoreState core;
    BoardState board;
    RecordingState recording;
    ExportState exporting;
    std::unique_ptr<ScreenColorTool> screenColorTool; // reaches the screen only when asked
};

// initGlobals then initClassGlobals: every value gets its start-up value.
std::unique_ptr<AppState> initProgram();
void initGlobals(AppState& state);
void initClassGlobals(AppState& state);

// The exit routine: releaseGlobals then releaseClassGlobals. Safe to call twice.
void exitProgram(AppState& state);
void releaseGlobals(AppState& state);
void releaseClassGlobals(AppState& state);
