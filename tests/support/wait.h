// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <functional>

// Waits, handling this program's events, until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QTest::qWait(20);
    return condition();
}

// Waits, handling events, until no job runs in `jobs` (a JobService); false when one still
// runs when the time is up.
template <typename Jobs>
bool waitForJobs(Jobs& jobs, int ms = 60000)
{
    return waitUntil([&] { return !jobs.busy(); }, ms);
}

// Waits, handling events, until every frame asked to be shown on `canvases` (WorkBoards) is
// in place; false when one is still being read when the time is up.
template <typename Boards>
bool waitForFramesShown(Boards& canvases, int ms = 20000)
{
    return waitUntil([&] { return !frameShowingPending(canvases); }, ms);
}
