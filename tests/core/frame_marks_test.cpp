// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_marks.h"
#include "core/frame_store.h"
#include "support/fake_frame_list.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct FrameListTest : ::testing::Test {
    TempFolder folder;
    FrameStore store;
    FakeFrameList panel;

    void SetUp() override { ASSERT_TRUE(store.create(folder.path())); }
    void add(const QByteArray& picture, qint32 delay = 100) { ASSERT_TRUE(store.addFrame(picture, 0, false, delay)); }
    QStringList row(int r) const
    {
        if (r < 0 || r >= panel.rowCount())
            return {};
        const FakeFrameList::Row& row = panel.rows[size_t(r)];
        return QStringList{row.number, row.delay, row.mark};
    }
};

TEST_F(FrameListTest, EqualPicturesShareAMarkInOrderOfFirstAppearance)
{
    for (const char* p : {"A", "B", "A", "C", "B"})
        add(p);
    EXPECT_EQ(refreshFrameMarks(store, panel, true), QStringLiteral("12132"));
    const int expected[] = {1, 2, 1, 3, 2};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(store.frame(n).mark, expected[n - 1]);
    EXPECT_EQ(row(2), (QStringList{"3", "100", "1"}));
    EXPECT_EQ(panel.status, QStringLiteral("帧数：5"));
}

TEST_F(FrameListTest, MultiDigitMarksRunTogether)
{
    for (int i = 0; i < 12; ++i)
        add(QByteArray::number(i));
    EXPECT_EQ(refreshFrameMarks(store, panel, false), QStringLiteral("123456789101112"));
    EXPECT_EQ(panel.rowCount(), 0); // flag 0: rows untouched
    EXPECT_EQ(panel.status, QStringLiteral("帧数：12"));
}

TEST_F(FrameListTest, RewritingFollowsTheFrameList)
{
    for (int i = 0; i < 5; ++i)
        add(QByteArray::number(i), 10 * (i + 1));
    refreshFrameMarks(store, panel, true);
    ASSERT_EQ(panel.rowCount(), 5);
    store.deleteFrame(2);
    store.deleteFrame(4);
    refreshFrameMarks(store, panel, true);
    ASSERT_EQ(panel.rowCount(), 3);
    EXPECT_EQ(row(0), (QStringList{"1", "10", "1"}));
    EXPECT_EQ(row(1), (QStringList{"2", "30", "2"}));
    EXPECT_EQ(row(2), (QStringList{"3", "40", "3"}));
    EXPECT_EQ(panel.status, QStringLiteral("帧数：3"));
}

} // namespace

TEST_F(FrameListTest, RebuildingStartsFromNoRows)
{
    add("A");
    add("B");
    panel.tagRows(4);
    rebuildFrameRows(store, panel);
    EXPECT_EQ(panel.rowClears, 1);
    EXPECT_EQ(panel.origins(), (std::vector<int>{-1, -1}));
    EXPECT_EQ(row(1), (QStringList{"2", "100", "2"}));
}

TEST_F(FrameListTest, RowsOfAReplacedListGoWithTheirChoice)
{
    for (const char* p : {"A", "B", "C"})
        add(p);
    refreshFrameMarks(store, panel, true);
    panel.setCurrentRow(1);
    const struct {
        const char* name;
        std::function<void()> change;
        int rowClears; // the rows went
    } cases[] = {
        {"an edit of the list", [&] { ASSERT_EQ(store.deleteFrame(3), 1); }, 0},
        {"the list emptied and filled again",
         [&] {
             ASSERT_TRUE(store.clearFrameStore());
             for (const char* p : {"D", "E"})
                 add(p);
         },
         1},
        {"another list",
         [&] {
             ASSERT_TRUE(store.replaceContents("F#!%^&$!*", {FrameRecord{0, 1, 50, "f"}}));
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel.setCurrentRow(1);
        panel.rowClears = 0;
        c.change();
        // Marks alone leave the rows as they are; the rows are made anew on the next rewrite.
        refreshFrameMarks(store, panel, false);
        EXPECT_EQ(panel.rowClears, 0);
        refreshFrameMarks(store, panel, true);
        EXPECT_EQ(panel.rowClears, c.rowClears);
        EXPECT_EQ(panel.rowCount(), store.count());
        EXPECT_EQ(panel.currentRow(), c.rowClears ? -1 : 1);
        EXPECT_EQ(panel.status, QStringLiteral("帧数：%1").arg(store.count()));
    }
}
