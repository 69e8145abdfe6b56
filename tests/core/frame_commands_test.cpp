// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_commands.h"
#include "core/frame_store.h"
#include "support/fake_frame_list.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

struct FrameCommands : ::testing::Test {
    TempFolder folder;
    FrameStore store;
    FakeFrameList view;
    FakePrompts prompts;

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
    deleteSelectedFrames(store, view, prompts);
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
    deleteSelectedFrames(store, view, prompts);
    EXPECT_EQ(store.count(), 2);
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(FrameCommands, DeleteWithoutSelectionAsksForOne)
{
    deleteSelectedFrames(store, view, prompts);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("请选择要删除的帧")});
    EXPECT_EQ(store.count(), 4);
    EXPECT_EQ(view.rowWrites, 0);
}

TEST_F(FrameCommands, DeleteAllAsksFirst)
{
    prompts.yesNoAnswers = {false};
    deleteAllFrames(store, view, prompts);
    EXPECT_EQ(store.count(), 4);
    EXPECT_EQ(view.rows.size(), 4u);
    EXPECT_FALSE(view.boardCleared);

    prompts.yesNoAnswers = {true};
    deleteAllFrames(store, view, prompts);
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.fileLength(), 0);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(view.boardCleared);
    EXPECT_EQ(prompts.texts(), QStringList(2, QStringLiteral("确定删除所有帧吗？")));

    deleteAllFrames(store, view, prompts); // nothing left: no question
    EXPECT_EQ(prompts.shown.size(), 2u);
}

} // namespace
