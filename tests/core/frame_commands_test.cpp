// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_commands.h"
#include "core/core_state.h"
#include "core/frame_ops.h"
#include "support/fake_frame_list.h"
#include "support/fakes.h"
#include "support/held_job.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace {

struct FrameCommands : ::testing::Test {
    TempFolder folder;
    CoreState core;
    FrameStore& store = core.frameStore;
    FakeFrameList view;
    FakePrompts& prompts = answeringPrompts(core);

    static FakePrompts& answeringPrompts(CoreState& c)
    {
        auto fake = std::make_unique<FakePrompts>();
        FakePrompts& ref = *fake;
        c.prompts = std::move(fake);
        return ref;
    }

    void SetUp() override
    {
        ASSERT_TRUE(store.create(folder.path()));
        for (int i = 1; i <= 4; ++i)
            ASSERT_TRUE(store.addFrame(QByteArray(i * 10, char('a' + i))));
        view.tagRows(4);
    }
};

TEST_F(FrameCommands, DeleteSelectedKeepsTheOthersAndShowsTheNextFrame)
{
    view.selected = {3, 1};
    deleteSelectedFrames(core, core, view);
    ASSERT_EQ(store.count(), 2);
    EXPECT_EQ(store.readFramePicture(1), QByteArray(10, 'b'));
    EXPECT_EQ(store.readFramePicture(2), QByteArray(30, 'd'));
    EXPECT_EQ(view.origins(), (std::vector<int>{1, 3}));
    EXPECT_EQ(view.shown, std::vector<int>{2});
    // The rows left were renumbered with new marks.
    EXPECT_EQ(view.rows[1].number, QStringLiteral("2"));
    EXPECT_EQ(view.rows[1].mark, QStringLiteral("2"));
    EXPECT_EQ(view.status, QStringLiteral("帧数：2"));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(FrameCommands, DeletingTheLastRowsShowsNothing)
{
    view.selected = {2, 3};
    deleteSelectedFrames(core, core, view);
    EXPECT_EQ(store.count(), 2);
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(FrameCommands, DeleteWithoutSelectionAsksForOne)
{
    deleteSelectedFrames(core, core, view);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("请选择要删除的帧")});
    EXPECT_EQ(store.count(), 4);
    EXPECT_EQ(view.rowWrites, 0);
}

TEST_F(FrameCommands, DeleteAllAsksFirst)
{
    prompts.yesNoAnswers = {false};
    deleteAllFrames(core, core, view);
    EXPECT_EQ(store.count(), 4);
    EXPECT_EQ(view.rows.size(), 4u);
    EXPECT_FALSE(view.boardCleared);

    prompts.yesNoAnswers = {true};
    deleteAllFrames(core, core, view);
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.fileLength(), 0);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(view.boardCleared);
    EXPECT_EQ(view.status, QStringLiteral("帧数：0"));
    EXPECT_EQ(prompts.texts(), QStringList(2, QStringLiteral("确定删除所有帧吗？")));

    deleteAllFrames(core, core, view); // nothing left: no question
    EXPECT_EQ(prompts.shown.size(), 2u);
}

TEST_F(FrameCommands, EveryCommandPressedDuringAJobChangesNothingAndSaysWhy)
{
    struct Command {
        const char* name;
        std::function<void()> run;
    };
    view.selected = {1, 2};
    view.current = 1;
    prompts.yesNoAnswers = {true, true};
    const Command commands[] = {
        {"删除帧", [&] { deleteSelectedFrames(core, core, view); }},
        {"全部删除", [&] { deleteAllFrames(core, core, view); }},
        {"添加为帧", [&] { appendBoardAsFrame(core, core, view); }},
        {"插入为帧", [&] { insertBoardAsFrame(core, core, view); }},
        {"修改当前帧", [&] { replaceCurrentFrame(core, core, view); }},
        {"添加空帧", [&] { appendEmptyFrame(core, core, view); }},
        {"插入空帧", [&] { insertEmptyFrame(core, core, view); }},
        {"上移", [&] { moveFrameUp(core, core, view); }},
        {"下移", [&] { moveFrameDown(core, core, view); }},
        {"反转", [&] { reverseSelectedFrames(core, core, view); }},
        {"复制", [&] { appendSelectedFrameCopies(core, core, view); }},
        {"延迟", [&] { setSelectedDelays(core, core, view, QStringLiteral("500")); }},
        {"清除连续相同帧", [&] { trimRepeatedCycle(core, core, view); }},
    };
    std::vector<QString> status;
    core.jobs.setStatusSink([&](const QString& text) { status.push_back(text); });
    const HeldJob save(core.jobs, QStringLiteral("保存动画"), &store);
    ASSERT_TRUE(save.started());
    const std::vector<FrameRecord> before = store.frameList();
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        status.clear();
        c.run();
        EXPECT_EQ(store.frameList(), before);
        EXPECT_EQ(status, std::vector<QString>{QStringLiteral("正在保存动画，请等它完成后再试")});
    }
    EXPECT_EQ(view.rowWrites, 0);
    EXPECT_TRUE(prompts.shown.empty());
}

} // namespace
