// SPDX-License-Identifier: GPL-3.0-or-later
// A real main window over answering prompts, for tests that drive the program through
// its window (offscreen, or on the test's X server).
#pragma once

#include "app/app_state.h"
#include "app/main_window.h"
#include "core/file_helpers.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <QTest>

#include <gtest/gtest.h>

// Puts file dialogs that answer from their list into the state, with the common dialog
// over them (before the window is made), and gives the fake back.
inline FakeFileDialogs* answeringFileDialogs(AppState& s)
{
    s.core.commonDialog.reset(); // it refers to the dialogs it was made over
    auto fake = std::make_unique<FakeFileDialogs>();
    FakeFileDialogs* kept = fake.get();
    s.core.fileDialogs = std::move(fake);
    s.core.commonDialog = std::make_unique<CommonDialog>(*s.core.fileDialogs);
    return kept;
}

struct RealWindowTest : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    FakePrompts* prompts = answeringPrompts(*state);
    std::unique_ptr<MainWindow> window;

    // Puts answering prompts into the state, as every window test wants them.
    static FakePrompts* answeringPrompts(AppState& s)
    {
        auto fake = std::make_unique<FakePrompts>();
        FakePrompts* kept = fake.get();
        s.core.prompts = std::move(fake);
        return kept;
    }
    // Makes the window once the test has put its other fakes into `state`; `shown` maps
    // it and waits until it is on the screen.
    void makeWindow(bool shown = false)
    {
        window = std::make_unique<MainWindow>(*state, folder.path());
        ASSERT_TRUE(window->ready());
        if (shown) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
    }
    void TearDown() override { window.reset(); }
};
