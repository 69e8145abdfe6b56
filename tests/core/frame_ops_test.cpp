// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/core_state.h"
#include "core/frame_marks.h"
#include "core/frame_ops.h"
#include "support/fake_frame_list.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

struct FrameOps : ::testing::Test {
    struct State {
        CoreState core;
    };
    std::unique_ptr<State> state = std::make_unique<State>();
    TempFolder folder;
    FakePrompts* prompts = nullptr;
    std::unique_ptr<FakeFrameList> view;

    FrameStore& store() { return state->core.frameStore; }

    void SetUp() override
    {
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        state->core.prompts = std::move(fake);
        ASSERT_TRUE(store().create(folder.path()));
        view = std::make_unique<FakeFrameList>();
        store().setDelayTextSource([] { return QStringLiteral("100"); });
        store().setRefreshHook([this] { refreshFrameMarks(store(), *view, true); });
    }
    void TearDown() override { store().closeAndDelete(); }

    // One frame per letter; equal letters are equal pictures.
    void frames(const QString& letters)
    {
        for (const QChar c : letters)
            ASSERT_TRUE(store().addFrame(QByteArray(3, char(c.unicode())), 0, false, 100));
        refreshFrameMarks(store(), *view, true);
    }
    QString order()
    {
        QString out;
        for (int i = 1; i <= store().count(); ++i)
            out += QChar(store().readFramePicture(i).value_or(QByteArray("?")).at(0));
        return out;
    }
};

TEST_F(FrameOps, TrimTable)
{
    const struct {
        const char* frames;
        const char* after;
    } cases[] = {
        {"abcabca", "abc"},
        {"aaaa", "a"},
        {"abc", "abc"},
        {"ababc", "ababc"}, // marks 1,2,1,2,3 keep frame 5: the tail is no repeat
        {"abab", "ab"},
        {"a", "a"},
        // Marks 1..11 then 12,3,4,…,11: as text "1234567891011" twice, but frame 12 is new.
        {"abcdefghijklcdefghijk", "abcdefghijklcdefghijk"},
        {"abcdefghijkabcdefghijkab", "abcdefghijk"},
    };
    for (const auto& c : cases) {
        store().clearFrameStore();
        view->rows.clear();
        frames(QString::fromLatin1(c.frames));
        const int before = store().count();
        trimRepeatedCycle(state->core, state->core, *view);
        EXPECT_EQ(order(), QString::fromLatin1(c.after)) << c.frames;
        EXPECT_EQ(view->status, QStringLiteral("原帧数：%1 新帧数：%2").arg(before).arg(store().count())) << c.frames;
        EXPECT_EQ(view->rowCount(), store().count()) << c.frames;
    }
}

TEST_F(FrameOps, TrimWithoutFramesAsksForARecording)
{
    trimRepeatedCycle(state->core, state->core, *view);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请先录制动画")});
}

TEST_F(FrameOps, ReverseSelectedRows)
{
    frames(QStringLiteral("abcdef"));
    view->selected = {0, 2, 5};
    reverseSelectedFrames(state->core, state->core, *view);
    EXPECT_EQ(order(), QStringLiteral("fbcdea"));
    view->selected = {1, 2, 3, 4};
    reverseSelectedFrames(state->core, state->core, *view);
    EXPECT_EQ(order(), QStringLiteral("fedcba"));
    view->selected = {3};
    reverseSelectedFrames(state->core, state->core, *view);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("至少选中两帧才能颠倒！")});
}

TEST_F(FrameOps, StaleRowsAreIgnored)
{
    frames(QStringLiteral("abc"));
    view->rows.resize(6); // rows left from before a recording
    view->selected = {0, 4, 5};
    reverseSelectedFrames(state->core, state->core, *view);
    EXPECT_EQ(order(), QStringLiteral("abc"));
    appendSelectedFrameCopies(state->core, state->core, *view);
    EXPECT_EQ(order(), QStringLiteral("abca"));
    view->current = 5;
    moveFrameUp(state->core, state->core, *view);
    moveFrameDown(state->core, state->core, *view);
    insertEmptyFrame(state->core, state->core, *view);
    EXPECT_EQ(store().count(), 4);
    // Only one live row was selected for reversing.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("至少选中两帧才能颠倒！")});
}

TEST_F(FrameOps, MovesSwapNeighbours)
{
    frames(QStringLiteral("abc"));
    view->current = 0;
    moveFrameUp(state->core, state->core, *view);
    EXPECT_EQ(order(), QStringLiteral("abc"));
    moveFrameDown(state->core, state->core, *view);
    EXPECT_EQ(order(), QStringLiteral("bac"));
    EXPECT_EQ(view->current, 0); // the row stays, the frame moved
    view->current = 2;
    moveFrameDown(state->core, state->core, *view);
    moveFrameUp(state->core, state->core, *view);
    EXPECT_EQ(order(), QStringLiteral("bca"));
    view->current = -1;
    moveFrameUp(state->core, state->core, *view);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].text, QStringLiteral("请选择要移动的帧"));
    EXPECT_EQ(prompts->shown[0].title, QStringLiteral("提示："));
}

TEST_F(FrameOps, CopiesGetBlocksOfTheirOwn)
{
    frames(QStringLiteral("abc"));
    store().changeFrame(3).delayMs = 70;
    view->selected = {2, 0};
    appendSelectedFrameCopies(state->core, state->core, *view);
    EXPECT_EQ(order(), QStringLiteral("abcac"));
    EXPECT_EQ(store().frame(5).delayMs, 70);
    EXPECT_EQ(store().frame(5).digest, store().frame(3).digest);
    EXPECT_NE(store().frame(5).offset, store().frame(3).offset);
    store().deleteFrame(3);
    EXPECT_EQ(store().readFramePicture(4), QByteArray(3, 'c'));
    view->selected = {};
    appendSelectedFrameCopies(state->core, state->core, *view);
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("请选择要添加到列表后面的帧！"));
}

TEST_F(FrameOps, EmptyFrames)
{
    frames(QStringLiteral("ab"));
    appendEmptyFrame(state->core, state->core, *view);
    ASSERT_EQ(store().count(), 3);
    EXPECT_EQ(store().frame(3).length, 0);
    EXPECT_EQ(view->shown, std::vector<int>{3});
    EXPECT_EQ(view->current, 2);
    view->current = 0;
    insertEmptyFrame(state->core, state->core, *view);
    EXPECT_EQ(store().count(), 4);
    EXPECT_EQ(store().frame(1).length, 0);
    EXPECT_EQ(view->shown.back(), 1);
    view->current = -1;
    insertEmptyFrame(state->core, state->core, *view);
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("请在帧列表框选择插入位置"));
}

TEST_F(FrameOps, BoardBecomesAFrame)
{
    view->board = QByteArray("first board");
    appendBoardAsFrame(state->core, state->core, *view);
    ASSERT_EQ(store().count(), 1);
    EXPECT_EQ(store().readFramePicture(1), view->board);
    EXPECT_EQ(view->rowCount(), 1);
    EXPECT_EQ(store().frame(1).delayMs, 100);

    frames(QStringLiteral("x"));
    view->current = 1;
    view->board = QByteArray("second board");
    insertBoardAsFrame(state->core, state->core, *view);
    EXPECT_EQ(store().count(), 3);
    EXPECT_EQ(store().readFramePicture(2), view->board);
}

TEST_F(FrameOps, ReplaceCurrentFrame)
{
    frames(QStringLiteral("ab"));
    view->current = 1;
    state->core.currentFrame = 2;
    view->board = QByteArray("new picture");
    replaceCurrentFrame(state->core, state->core, *view);
    const QByteArray bmp = view->board;
    EXPECT_EQ(store().readFramePicture(2), bmp);
    EXPECT_EQ(store().frame(2).delayMs, 100);
    state->core.currentFrame = 7; // out of range: nothing
    replaceCurrentFrame(state->core, state->core, *view);
    view->current = -1;
    replaceCurrentFrame(state->core, state->core, *view);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请选择要修改的帧")});
}

TEST_F(FrameOps, FactorTable)
{
    const struct {
        const char* factor;
        qint32 delay;
    } cases[] = {
        {"0.5", 150}, {"-0.5", 50}, {"-2", 100}, {"0", 100}, {"1e-8", 100}, {"1e9", 2147483647}, {"abc", 100},
    };
    frames(QStringLiteral("a"));
    for (const auto& c : cases) {
        store().changeFrame(1).delayMs = 100;
        view->rows = {FakeFrameList::Row{QStringLiteral("1"), QStringLiteral("100"), {}}};
        state->core.delayFactorEdited = true;
        applyDelayFactor(state->core, state->core, *view, QString::fromLatin1(c.factor));
        EXPECT_EQ(store().frame(1).delayMs, c.delay) << c.factor;
        EXPECT_EQ(view->delayCell(0), QString::number(c.delay)) << c.factor;
        EXPECT_FALSE(state->core.delayFactorEdited) << c.factor;
    }
    // 1e-7 as a single-precision number lies just above the threshold: the factor applies.
    store().changeFrame(1).delayMs = 2000000000;
    view->rows = {FakeFrameList::Row{QStringLiteral("1"), QStringLiteral("2000000000"), {}}};
    state->core.delayFactorEdited = true;
    applyDelayFactor(state->core, state->core, *view, QStringLiteral("1e-7"));
    EXPECT_EQ(store().frame(1).delayMs, 2000000200);
    store().changeFrame(1).delayMs = 100;
    view->rows = {FakeFrameList::Row{QStringLiteral("1"), QStringLiteral("100"), {}}};
    // Not edited since the last application: nothing.
    applyDelayFactor(state->core, state->core, *view, QStringLiteral("1"));
    EXPECT_EQ(store().frame(1).delayMs, 100);
    EXPECT_EQ(scaledDelay(-2147483647 - 1, 0.5f), 2147483647);
}

TEST_F(FrameOps, SpinSteps)
{
    EXPECT_EQ(spinFactorText(QStringLiteral("0"), true), QStringLiteral("0.1"));
    EXPECT_EQ(spinFactorText(QStringLiteral("0.1"), true), QStringLiteral("0.2"));
    EXPECT_EQ(spinFactorText(QStringLiteral("0"), false), QStringLiteral("-0.1"));
    EXPECT_EQ(spinFactorText(QStringLiteral("x"), true), QStringLiteral("0.1"));
    // The step is added to the text's value before it becomes single precision.
    EXPECT_EQ(spinFactorText(QStringLiteral("-9.9"), true), QStringLiteral("-9.8"));
    EXPECT_EQ(spinFactorText(QStringLiteral("-10.07"), true), QStringLiteral("-9.97"));
}

TEST_F(FrameOps, TypedDelaysReachTheSelectedFrames)
{
    frames(QStringLiteral("abcd"));
    view->selected = {3, 0, 2, 0};
    setSelectedDelays(state->core, state->core, *view, QStringLiteral("250ms"));
    EXPECT_EQ(store().frame(1).delayMs, 250);
    EXPECT_EQ(store().frame(2).delayMs, 100);
    EXPECT_EQ(store().frame(4).delayMs, 250);
    // The rows show the delays as stored.
    EXPECT_EQ(view->delays(), (QStringList{"250", "100", "250", "250"}));
    setSelectedDelays(state->core, state->core, *view, QStringLiteral("-5"));
    EXPECT_EQ(store().frame(1).delayMs, 0);
    EXPECT_EQ(view->delayCell(0), QStringLiteral("0"));
}

// Rows left from before a recording (more rows than frames), or frames whose rows are not
// there yet: only a row with its frame changes, and it changes at once.
TEST_F(FrameOps, DelaysGoOnlyToRowsThatHaveAFrame)
{
    frames(QStringLiteral("abcd"));
    view->rows.push_back(FakeFrameList::Row{QStringLiteral("5"), QStringLiteral("77"), {}});
    view->selected = {1, 4};
    setSelectedDelays(state->core, state->core, *view, QStringLiteral("300"));
    EXPECT_EQ(store().frame(2).delayMs, 300);
    EXPECT_EQ(view->delays(), (QStringList{"100", "300", "100", "100", "77"}));

    view->rows.resize(2); // frames 3 and 4 have no row
    view->selected = {0, 2, 3};
    setSelectedDelays(state->core, state->core, *view, QStringLiteral("400"));
    EXPECT_EQ(store().frame(1).delayMs, 400);
    EXPECT_EQ(store().frame(3).delayMs, 100);
    EXPECT_EQ(store().frame(4).delayMs, 100);
}

} // namespace
