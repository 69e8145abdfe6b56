// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window for benchmarks that drive it as a user does: its messages printed
// and its questions answered Yes, its file dialogs answered with the bench's paths.
#pragma once

#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "core/file_helpers.h"

#include "bench_prompts.h"

#include <QString>
#include <memory>

struct BenchWindow {
    std::unique_ptr<AppState> state;
    PrintingPrompts* shown = nullptr;
    AnsweringFileDialogs* files = nullptr;
    std::unique_ptr<MainWindow> window; // goes before the state it uses
};

// The window started in `folder` (its program folder) and shown; null when it did not start.
inline std::unique_ptr<BenchWindow> startBenchWindow(const QString& folder)
{
    auto program = std::make_unique<BenchWindow>();
    program->state = initProgram();
    auto prompts = std::make_unique<PrintingPrompts>();
    program->shown = prompts.get();
    program->state->core.prompts = std::move(prompts);
    auto fileDialogs = std::make_unique<AnsweringFileDialogs>();
    program->files = fileDialogs.get();
    program->state->core.fileDialogs = std::move(fileDialogs);
    program->state->core.commonDialog = std::make_unique<CommonDialog>(*program->state->core.fileDialogs);
    program->window = std::make_unique<MainWindow>(*program->state, folder);
    if (!program->window->ready() || !program->window->framePanel())
        return nullptr;
    program->window->show();
    return program;
}
