// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window with answering prompts and file dialogs, for the menu items
// of 文件 and the save-animation dialog that write and read animation files.
#pragma once

#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "export/export_host.h"
#include "export/save_animation_dialog.h"
#include "codec/picture.h"
#include "core/frame_marks.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAction>
#include <QCoreApplication>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <functional>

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
        dialogs = answeringFileDialogs(*state);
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
    // The 文件 item, its file dialog answered with `path`; a job it starts is waited for.
    void menu(const char* caption, const QString& path = {})
    {
        startFromMenu(caption, path);
        ASSERT_TRUE(waitForJobs(state->core.jobs)) << caption;
    }
    // The same without waiting for the job.
    void startFromMenu(const char* caption, const QString& path = {})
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
    BoardState& board() { return state->board; }
};

// Blocks written that no frame took (rows not in yet when a job stopped, a write cut short)
// went back: once the space is given back, the store's file ends with the last frame's block.
inline void expectNoBlockLeftOver(FrameStore& store)
{
    EXPECT_TRUE(waitUntil([&] { return !store.reclaimPending(); }));
    EXPECT_EQ(store.fileLength().value_or(-1), store.usedEnd());
}

// What 进度条1 showed while a job ran, looked at between the window's events (a timer of
// no interval), with `tick` run there too.
class BarWatch {
public:
    BarWatch(MainWindow& window, std::function<void()> tick = {}) : window_(window), tick_(std::move(tick))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (window_.state().core.jobs.busy())
                seen.emplace_back(window_.progressBar()->value(), window_.progressBar()->maximum());
            if (tick_)
                tick_();
        });
        timer_.start(5);
    }
    // (value, maximum) at each look while a job ran.
    std::vector<std::pair<int, int>> seen;
    // The bar showed itself busy (no maximum) at some look.
    bool sawBusy() const
    {
        return std::any_of(seen.begin(), seen.end(), [](const auto& s) { return s.second == 0; });
    }
    // Some look saw the bar between empty and full.
    bool sawMoving() const
    {
        return std::any_of(seen.begin(), seen.end(),
                           [](const auto& s) { return s.second > 0 && s.first > 0 && s.first < s.second; });
    }
    // Some look saw the bar between empty and full, counting to `maximum`.
    bool sawBetween(int maximum) const
    {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const auto& s) { return s.second == maximum && s.first > 0 && s.first < maximum; });
    }

private:
    MainWindow& window_;
    std::function<void()> tick_;
    QTimer timer_;
};

// Closing the main window stops an opening from the 文件 item `caption` of `path`, with no
// message. Closed as soon as it started: the one frame put in first stays as it was.
// Closed once frames came in (after a restart): those stay with their rows, and blocks
// written that no frame took went back (the file ends with the last frame's block).
struct ClosedOpening {
    int stored = 0;        // frames that stayed the second time
    bool barMoved = false; // 进度条1 moved meanwhile
};
inline void closeTheWindowWhileOpening(AnimationFileWindow& t, const char* caption, const QString& path,
                                       ClosedOpening& closedOpening)
{
    QImage small(5, 5, QImage::Format_RGB32);
    small.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(t.store().addFrame(encodeBmp(small), 0, false, 70));
    refreshFrameMarks(t.store(), t.window->frameView(), true);
    const FrameRecord before = t.store().frame(1);
    t.startFromMenu(caption, path);
    ASSERT_TRUE(t.state->core.jobs.busy());
    t.window->close();
    EXPECT_FALSE(t.state->core.jobs.busy());
    EXPECT_TRUE(t.prompts->shown.empty()) << t.lastMessage().toStdString();
    ASSERT_EQ(t.store().count(), 1);
    EXPECT_EQ(t.store().frame(1), before);
    EXPECT_EQ(t.window->framePanel()->rowCount(), 1);

    t.restart();
    bool closed = false;
    BarWatch watch(*t.window, [&] {
        if (!closed && t.state->core.jobs.busy() && t.store().count() > 0) {
            closed = true;
            t.window->close();
        }
    });
    t.startFromMenu(caption, path);
    ASSERT_TRUE(waitForJobs(t.state->core.jobs));
    ASSERT_TRUE(closed);
    EXPECT_TRUE(t.prompts->shown.empty()) << t.lastMessage().toStdString();
    closedOpening.stored = t.store().count();
    closedOpening.barMoved = watch.sawMoving();
    EXPECT_GT(closedOpening.stored, 0);
    EXPECT_EQ(t.window->framePanel()->rowCount(), closedOpening.stored);
    expectNoBlockLeftOver(t.store());
}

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
