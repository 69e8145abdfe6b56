// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_commands.h"
#include "core/frame_store.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// A frame panel of plain rows that remembers what it was told.
class FakeFrameList final : public FrameListView {
public:
    std::vector<int> rows;     // row i shows this frame's original number
    std::vector<int> selected;
    std::vector<int> shown;
    int refreshes = 0;
    bool boardCleared = false;
    QString countText;

    std::vector<int> selectedRows() const override { return selected; }
    int rowCount() const override { return int(rows.size()); }
    void removeRow(int row) override { rows.erase(rows.begin() + row); }
    void removeAllRows() override { rows.clear(); }
    void refreshFrameMarks() override { ++refreshes; }
    void showFramePicture(int frame) override { shown.push_back(frame); }
    void clearBoardPicture() override { boardCleared = true; }
    void setFrameCountText(const QString& text) override { countText = text; }
};

struct FrameCommands : ::testing::Test {
    TempFolder folder;
    FrameStore store;
    FakeFrameList view;
    FakePrompts prompts;

    void SetUp() override
    {
        ASSERT_TRUE(store.create(folder.path()));
        for (int i = 1; i <= 4; ++i) {
            ASSERT_TRUE(store.addFrame(QByteArray(i * 10, char('a' + i))));
            view.rows.push_back(i);
        }
    }
};

TEST_F(FrameCommands, DeleteSelectedKeepsTheOthersAndShowsTheNextFrame)
{
    view.selected = {3, 1};
    deleteSelectedFrames(store, view, prompts);
    ASSERT_EQ(store.count(), 2);
    EXPECT_EQ(store.readFramePicture(1), QByteArray(10, 'b'));
    EXPECT_EQ(store.readFramePicture(2), QByteArray(30, 'd'));
    EXPECT_EQ(view.rows, (std::vector<int>{1, 3}));
    EXPECT_EQ(view.shown, std::vector<int>{2});
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_EQ(view.countText, QStringLiteral("帧数：2"));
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
    EXPECT_EQ(view.refreshes, 0);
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
