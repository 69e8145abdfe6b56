// SPDX-License-Identifier: GPL-3.0-or-later
// The paced timer's grid: a late tick does not move the ticks after it; those that fell
// due meanwhile come at once until the grid is caught up, unless it is a second behind.
#include "platform/paced_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(TickGrid, LateTicksLeaveTheGridWhereItWas)
{
    const struct {
        const char* name;
        std::vector<qint64> endsAt;  // when each tick's work ended (the first tick was due at 100)
        std::vector<qint64> nextDue; // when the tick after it is due: at once when not after its end
    } cases[] = {
        {"on time", {103, 201, 310}, {200, 300, 400}},
        {"one tick late by less than an interval", {103, 290, 305}, {200, 300, 400}},
        {"one tick ran 2.5 intervals: the two due meanwhile at once", {350, 352, 355, 401}, {200, 300, 400, 500}},
        {"every tick longer than the interval", {230, 360, 490, 620}, {200, 300, 400, 500}},
        {"ended exactly when the next was due", {200, 210}, {200, 300}},
        {"more than a second behind: the grid goes on from now", {1650, 1652, 1701}, {1600, 1700, 1800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TickGrid grid;
        grid.start(0, 100);
        EXPECT_EQ(grid.due(), 100);
        std::vector<qint64> due;
        for (qint64 end : c.endsAt)
            due.push_back(grid.next(end));
        EXPECT_EQ(due, c.nextDue);
    }
}

// However long every tick takes, the grid is never more than a second behind.
TEST(TickGrid, TicksTooLongForTheIntervalStayWithinASecondOfIt)
{
    TickGrid grid;
    grid.start(0, 16);
    qint64 now = 16;
    for (int i = 0; i < 1000; ++i) {
        now = std::max(now, grid.due()) + 25;
        grid.next(now);
        ASSERT_LE(now - grid.due(), TickGrid::kMostBehindMs + 16);
    }
}

TEST(TickGrid, AnIntervalBelowOneIsOne)
{
    TickGrid grid;
    grid.start(50, 0);
    EXPECT_EQ(grid.due(), 51);
    EXPECT_EQ(grid.next(51), 52);
}

} // namespace
