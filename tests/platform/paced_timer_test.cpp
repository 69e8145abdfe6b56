// SPDX-License-Identifier: GPL-3.0-or-later
// The paced timer's grid: a late tick does not move the ticks after it, and the slots
// it missed are left out rather than made up in a burst.
#include "platform/paced_timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TickGrid, LateTicksLeaveTheGridWhereItWas)
{
    const struct {
        const char* name;
        std::vector<qint64> endsAt;  // when each tick's work ended (the first tick was due at 100)
        std::vector<qint64> nextDue; // when the tick after it is due
    } cases[] = {
        {"on time", {103, 201, 310}, {200, 300, 400}},
        {"one tick late by less than an interval", {103, 290, 305}, {200, 300, 400}},
        {"one tick ran 2.5 intervals", {350, 352, 401}, {350, 400, 500}},
        {"every tick longer than the interval", {230, 360, 490, 620}, {230, 360, 490, 620}},
        {"ended exactly when the next was due", {200, 210}, {200, 300}},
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

TEST(TickGrid, AnIntervalBelowOneIsOne)
{
    TickGrid grid;
    grid.start(50, 0);
    EXPECT_EQ(grid.due(), 51);
    EXPECT_EQ(grid.next(51), 52);
}

} // namespace
