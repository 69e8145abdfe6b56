// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window with answering prompts and file dialogs, for the menu items
// of 文件 and the save-animation dialog that write and read animation files.
#pragma once

#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "export/export_host.h"
#include "export/save_animation_dialog.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QCoreApplication>

#include <gtest/gtest.h>

struct AnimationFileWindow : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    FakePrompts* prompts = nullptr;
    FakeFileDialogs* dialogs = nullptr;
    TempFolder folder;
    TempFolder files;
    std::unique_ptr<MainWindow> window;

    void SetUp() override { openWindow(); }
    void TearDown() override { window.reset(); }

    void openWindow()
    {
        auto fakePrompts = std::make_unique<FakePrompts>();
        prompts = fakePrompts.get();
        state->core.prompts = std::move(fakePrompts);
        state->core.commonDialog.reset();
        auto fakeDialogs = std::make_unique<FakeFileDialogs>();
        dialogs = fakeDialogs.get();
        state->core.fileDialogs = std::move(fakeDialogs);
        state->core.commonDialog = std::make_unique<CommonDialog>(*state->core.fileDialogs);
        window = std::make_unique<MainWindow>(*state, folder.path());
        ASSERT_TRUE(window->ready());
        prompts->shown.clear();
    }
    // The program ends and starts again in the same folder.
    void restart()
    {
        window.reset();
        exitProgram(*state);
        state = initProgram();
        openWindow();
    }
    // The 文件 item, its file dialog answered with `path`.
    void menu(const char* caption, const QString& path = {})
    {
        if (!path.isEmpty())
            dialogs->answers.push_back(path);
        QAction* item = window->menus().action(QStringLiteral("文件/") + QString::fromUtf8(caption));
        ASSERT_TRUE(item && item->isEnabled()) << caption;
        item->trigger();
        QCoreApplication::processEvents();
    }
    QString lastMessage() const { return prompts->shown.empty() ? QString() : prompts->shown.back().text; }
    FrameStore& store() { return state->core.frameStore; }
    BoardGlobals& board() { return state->board; }
};

// The window and its save-animation dialog, opened on the window's export host or on
// a host of the test's own.
struct SaveDialogWindow : AnimationFileWindow {
    TempFolder& out = files;
    std::unique_ptr<SaveAnimationDialog> dialog;

    void TearDown() override
    {
        dialog.reset();
        AnimationFileWindow::TearDown();
    }
    void openDialog(ExportHost* host = nullptr)
    {
        dialog = std::make_unique<SaveAnimationDialog>(host ? *host : window->exportHost());
    }
};
