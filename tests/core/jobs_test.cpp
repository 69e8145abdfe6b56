// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Jobs : ::testing::Test {
    JobService jobs;
    std::vector<std::pair<qint64, qint64>> progress; // (value, maximum) as the bar got them
    std::vector<QString> status;
    std::vector<JobResult> ends;

    void SetUp() override
    {
        jobs.setProgressSink([this](qint64 value, qint64 maximum) { progress.emplace_back(value, maximum); });
        jobs.setStatusSink([this](const QString& text) { status.push_back(text); });
    }

    JobOrder order(std::function<JobResult(JobContext&)> work, qint64 maximum = 0)
    {
        JobOrder s;
        s.what = QStringLiteral("保存动画");
        s.work = std::move(work);
        s.maximum = maximum;
        s.finished = [this](const JobResult& r) { ends.push_back(r); };
        return s;
    }
};

TEST_F(Jobs, PiecesRunInOrderOnTheWindowThreadThenTheEndOnce)
{
    std::vector<int> ran;
    std::vector<bool> onWindow;
    QThread* window = QThread::currentThread();
    ASSERT_TRUE(jobs.start(order(
        [&](JobContext& job) {
            for (int i = 0; i < 50; ++i) {
                if (!job.onWindow([&, i] {
                        ran.push_back(i);
                        onWindow.push_back(QThread::currentThread() == window);
                    }))
                    return JobResult::stopped();
                job.advance();
            }
            return JobResult::done();
        },
        50)));
    EXPECT_TRUE(jobs.busy());
    // The bar shows the job's size at once, before any of its work.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(qint64(0), qint64(50)));
    ASSERT_TRUE(waitForJobs(jobs, 10000));
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ran[size_t(i)], i);
    EXPECT_EQ(std::count(onWindow.begin(), onWindow.end(), false), 0);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].outcome, JobOutcome::done);
    // Empty at the end, not busy (a maximum of 0 would draw a busy bar).
    EXPECT_EQ(progress.back().first, 0);
    EXPECT_GT(progress.back().second, 0);
}

TEST_F(Jobs, ProgressIsDrawnWhileTheWorkRuns)
{
    std::atomic<bool> release{false};
    ASSERT_TRUE(jobs.start(order(
        [&](JobContext& job) {
            job.setProgress(7);
            while (!release && !job.stopRequested())
                std::this_thread::sleep_for(1ms);
            return JobResult::done();
        },
        10)));
    EXPECT_TRUE(
        waitUntil([&] { return !progress.empty() && progress.back() == std::make_pair(qint64(7), qint64(10)); }, 5000));
    release = true;
    ASSERT_TRUE(waitForJobs(jobs, 5000));
}

TEST_F(Jobs, ASecondJobIsRefusedWithAReasonInTheStatusBar)
{
    std::atomic<bool> release{false};
    ASSERT_TRUE(jobs.start(order([&](JobContext&) {
        while (!release)
            std::this_thread::sleep_for(1ms);
        return JobResult::done();
    })));
    bool secondRan = false;
    JobOrder second = order([&](JobContext&) {
        secondRan = true;
        return JobResult::done();
    });
    EXPECT_FALSE(jobs.start(std::move(second)));
    EXPECT_TRUE(jobs.refuseWhileBusy());
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0], QStringLiteral("正在保存动画，请等它完成后再试"));
    release = true;
    ASSERT_TRUE(waitForJobs(jobs, 5000));
    EXPECT_FALSE(secondRan);
    EXPECT_FALSE(jobs.refuseWhileBusy());
    EXPECT_EQ(status.size(), 2u);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(Jobs, AStopReachesTheWorkAndEndsTheJobStopped)
{
    std::atomic<int> pieces{0};
    ASSERT_TRUE(jobs.start(order([&](JobContext& job) {
        for (;;) {
            if (job.stopRequested())
                return JobResult::stopped();
            if (!job.onWindow([&] { ++pieces; }))
                return JobResult::stopped();
        }
    })));
    ASSERT_TRUE(waitUntil([&] { return pieces > 5; }, 5000));
    jobs.stop();
    // The work never ends by itself: that it ended is the stop reaching it.
    ASSERT_TRUE(waitForJobs(jobs));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].outcome, JobOutcome::stopped);
}

TEST_F(Jobs, StopAndWaitEndsAWorkerWaitingForItsPieceWithoutRunningIt)
{
    std::atomic<bool> handing{false};
    bool pieceRan = false;
    ASSERT_TRUE(jobs.start(order([&](JobContext& job) {
        handing = true;
        // The window never gets to this piece: it is busy in stopAndWait.
        const bool ran = job.onWindow([&] { pieceRan = true; });
        return ran ? JobResult::done() : JobResult::stopped();
    })));
    while (!handing)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    jobs.stopAndWait(); // returns: the worker waiting for the window does not hold it
    EXPECT_FALSE(jobs.busy());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].outcome, JobOutcome::stopped);
    // The piece still queued is dropped, and the worker's own end is not told twice.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(pieceRan);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(Jobs, FailuresComeBackWithTheirReason)
{
    struct Case {
        const char* name;
        std::function<JobResult(JobContext&)> work;
        QString reason;
    };
    const Case cases[] = {
        {"returned", [](JobContext&) { return JobResult::failed(QStringLiteral("No space left on device")); },
         QStringLiteral("No space left on device")},
        {"thrown", [](JobContext&) -> JobResult { throw std::runtime_error("bad_alloc here"); },
         QStringLiteral("bad_alloc here")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        ASSERT_TRUE(jobs.start(order(c.work)));
        ASSERT_TRUE(waitForJobs(jobs, 5000));
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].outcome, JobOutcome::failed);
        EXPECT_EQ(ends[0].reason, c.reason);
    }
}

// A piece that throws on the window's thread ends its job as failed with the piece's reason:
// the worker is let go (whether or not it looks at onWindow's answer), the pieces after it
// never run, and the next job starts and runs as usual.
TEST_F(Jobs, APieceThatThrowsEndsTheJobAsFailed)
{
    struct Case {
        const char* name;
        std::function<void()> throwing;
        QString reason;
        bool workLooks; // the work stops when onWindow says no
    };
    const Case cases[] = {
        {"exception", [] { throw std::runtime_error("no room for the frame"); },
         QStringLiteral("no room for the frame"), true},
        {"anything", [] { throw 42; }, QStringLiteral("unknown error"), true},
        {"answer ignored", [] { throw std::runtime_error("row lost"); }, QStringLiteral("row lost"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        std::vector<int> ran;
        std::atomic<bool> workEnded{false};
        ASSERT_TRUE(jobs.start(order([&](JobContext& job) {
            for (int i = 0; i < 5; ++i) {
                const bool placed = job.onWindow([&, i] {
                    if (i == 2)
                        c.throwing();
                    ran.push_back(i);
                });
                if (!placed && c.workLooks)
                    break;
            }
            workEnded = true;
            return JobResult::done();
        })));
        ASSERT_TRUE(waitForJobs(jobs, 10000));
        EXPECT_TRUE(workEnded);
        EXPECT_EQ(ran, (std::vector<int>{0, 1}));
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].outcome, JobOutcome::failed);
        EXPECT_EQ(ends[0].reason, c.reason);
    }
    // The service is free again: the next job runs its pieces and ends done.
    ends.clear();
    int pieces = 0;
    ASSERT_TRUE(jobs.start(order(
        [&](JobContext& job) { return job.onWindow([&] { ++pieces; }) ? JobResult::done() : JobResult::stopped(); })));
    ASSERT_TRUE(waitForJobs(jobs, 10000));
    EXPECT_EQ(pieces, 1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].outcome, JobOutcome::done);
}

TEST_F(Jobs, TheEndStepMayStartTheNextJob)
{
    int second = 0;
    JobOrder first = order([](JobContext&) { return JobResult::done(); });
    first.finished = [&](const JobResult&) {
        EXPECT_FALSE(jobs.busy());
        EXPECT_TRUE(jobs.start(order([&](JobContext&) {
            ++second;
            return JobResult::done();
        })));
    };
    ASSERT_TRUE(jobs.start(std::move(first)));
    ASSERT_TRUE(waitUntil([&] { return second == 1 && !jobs.busy(); }, 5000));
}

// The window is told what runs as a job starts and that none runs before the job's end step,
// whichever way it ends, and so also when that step starts the next job.
TEST_F(Jobs, TheWindowIsToldWhatRunsFromTheStartToTheEnd)
{
    std::vector<QString> running;
    jobs.setRunningSink([&](const QString& what) { running.push_back(what); });
    std::vector<QString> atEnd; // what the window had been told last when each end step ran
    const auto stopsItself = [&](JobContext& job) {
        job.onWindow([&] { jobs.stop(); });
        return job.stopRequested() ? JobResult::stopped() : JobResult::done();
    };
    JobOrder first = order([](JobContext&) { return JobResult::failed(QStringLiteral("disk full")); });
    first.what = QStringLiteral("打开GIF动画");
    first.finished = [&](const JobResult&) {
        atEnd.push_back(running.back());
        JobOrder next = order(stopsItself);
        next.what = QStringLiteral("添加图片");
        next.finished = [&](const JobResult& r) {
            atEnd.push_back(running.back());
            ends.push_back(r);
        };
        EXPECT_TRUE(jobs.start(std::move(next)));
    };
    ASSERT_TRUE(jobs.start(std::move(first)));
    EXPECT_EQ(running, std::vector<QString>{QStringLiteral("打开GIF动画")});
    ASSERT_TRUE(waitUntil([&] { return ends.size() == 1 && !jobs.busy(); }, 5000));
    EXPECT_EQ(ends[0].outcome, JobOutcome::stopped);
    EXPECT_EQ(running,
              (std::vector<QString>{QStringLiteral("打开GIF动画"), QString(), QStringLiteral("添加图片"), QString()}));
    EXPECT_EQ(atEnd, (std::vector<QString>{QString(), QString()}));
    EXPECT_EQ(JobService::runningText(QStringLiteral("添加图片")), QStringLiteral("正在添加图片……按 Esc 停止"));
}

} // namespace
