// SPDX-License-Identifier: GPL-3.0-or-later
// The executor: stops reach the work, results and exceptions reach the handle, waits on
// work not started yet run it in place (so that pool work waiting for pool work cannot
// starve the pool), and handles that go do not wait while waitForAllTasks() does.
#include "platform/executor.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A fault here shows as a hang: rather than leaving the run stuck, the watchdog ends the
// program with a message when it is not dismissed within a time no loaded machine needs.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : thread_([this, what] {
              std::unique_lock lock(mutex_);
              if (!dismissedChanged_.wait_for(lock, std::chrono::minutes(2), [this] { return dismissed_; })) {
                  std::fprintf(stderr, "Stuck: %s\n", what);
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            dismissed_ = true;
        }
        dismissedChanged_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable dismissedChanged_;
    bool dismissed_ = false;
    std::thread thread_;
};

// A gate work waits at until the test opens it.
class Gate {
public:
    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Both ways of running work, for the cases where they must behave alike.
const struct Runner {
    const char* name;
    std::function<Task<int>(std::function<int(std::stop_token)>)> run;
} runners[] = {
    {"pool", [](std::function<int(std::stop_token)> work) { return runTask(std::move(work)); }},
    {"dedicated", [](std::function<int(std::stop_token)> work) { return runDedicated("test", std::move(work)); }},
};

TEST(Executor, AStopReachesTheRunningWork)
{
    const Watchdog watchdog("a stop that does not reach the work");
    for (const Runner& runner : runners) {
        SCOPED_TRACE(runner.name);
        std::latch started(1);
        Task<int> task = runner.run([&started](std::stop_token stop) {
            started.count_down();
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            stopped.wait(lock, stop, [] { return false; });
            return stop.stop_requested() ? 7 : 0;
        });
        started.wait();
        EXPECT_FALSE(task.stopRequested());
        EXPECT_FALSE(task.ready());
        task.requestStop();
        EXPECT_TRUE(task.stopRequested());
        EXPECT_EQ(task.get(), 7);
        EXPECT_FALSE(task.valid());
    }
}

TEST(Executor, GetHandsOverTheResultOrRethrowsTheWorksException)
{
    for (const Runner& runner : runners) {
        SCOPED_TRACE(runner.name);
        Task<int> fine = runner.run([](std::stop_token) { return 42; });
        Task<int> failing = runner.run([](std::stop_token) -> int { throw std::runtime_error("disk full"); });
        EXPECT_EQ(fine.get(), 42);
        try {
            failing.get();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "disk full");
        }
        EXPECT_FALSE(failing.valid());
    }
    // Work without a result, and work that takes no stop token.
    Task<void> failing = runTask([] { throw std::logic_error("bad frame"); });
    EXPECT_THROW(failing.get(), std::logic_error);
    Task<std::unique_ptr<int>> moved = runTask([] { return std::make_unique<int>(5); });
    EXPECT_EQ(*moved.get(), 5);
}

TEST(Executor, AWaitOnWorkNotStartedRunsItOnTheWaitingThread)
{
    const Watchdog watchdog("a wait on a task no worker could start");
    // Every worker is held, so the next task cannot start on the pool.
    Gate gate;
    std::latch allHeld(poolWorkers());
    std::vector<Task<void>> holders;
    for (int i = 0; i < poolWorkers(); ++i)
        holders.push_back(runTask([&] {
            allHeld.count_down();
            gate.pass();
        }));
    allHeld.wait();

    Task<std::thread::id> queued = runTask([] { return std::this_thread::get_id(); });
    EXPECT_FALSE(queued.ready());
    EXPECT_EQ(queued.get(), std::this_thread::get_id());

    // A dedicated task always runs on its own thread, whoever waits for it.
    Task<std::thread::id> dedicated = runDedicated("test", [] { return std::this_thread::get_id(); });
    EXPECT_NE(dedicated.get(), std::this_thread::get_id());

    gate.open();
    for (Task<void>& holder : holders)
        holder.get();
}

TEST(Executor, APoolFullOfWorkWaitingForWorkDoesNotDeadlock)
{
    const Watchdog watchdog("pool work waiting for pool work");
    // Every worker runs a task that waits for a task queued behind it.
    const int workers = poolWorkers();
    std::latch allStarted(workers);
    std::vector<Task<int>> outer;
    for (int i = 0; i < workers; ++i)
        outer.push_back(runTask([&allStarted, i] {
            allStarted.arrive_and_wait();
            Task<int> inner = runTask([i] { return i * 10; });
            return inner.get() + 1;
        }));
    for (int i = 0; i < workers; ++i)
        EXPECT_EQ(outer[i].get(), i * 10 + 1);

    // Fork and join many levels deep, far more tasks waiting than there are workers.
    std::function<long(int, int)> sum = [&sum](int from, int to) -> long {
        if (to - from <= 4) {
            long s = 0;
            for (int i = from; i < to; ++i)
                s += i;
            return s;
        }
        const int middle = (from + to) / 2;
        Task<long> left = runTask([&sum, from, middle] { return sum(from, middle); });
        Task<long> right = runTask([&sum, middle, to] { return sum(middle, to); });
        return left.get() + right.get();
    };
    EXPECT_EQ(runTask([&sum] { return sum(0, 4000); }).get(), 4000L * 3999 / 2);
}

TEST(Executor, DroppingAHandleDoesNotWaitButWaitingForAllTasksDoes)
{
    const Watchdog watchdog("a handle that waits when it goes");
    for (const Runner& runner : runners) {
        SCOPED_TRACE(runner.name);
        Gate gate;
        std::atomic<bool> finished = false;
        auto held = std::make_shared<int>(1); // what the work holds
        const std::weak_ptr<int> heldSeen = held;
        runner.run([&, held = std::move(held)](std::stop_token) {
            gate.pass();
            finished = true;
            return *held;
        });
        EXPECT_FALSE(finished);
        gate.open();
        waitForAllTasks();
        EXPECT_TRUE(finished);
        EXPECT_TRUE(heldSeen.expired());

        // What the work holds is gone once it counts as ended, while its handle is kept.
        auto alsoHeld = std::make_shared<int>(2);
        const std::weak_ptr<int> alsoHeldSeen = alsoHeld;
        Task<int> kept = runner.run([alsoHeld = std::move(alsoHeld)](std::stop_token) { return *alsoHeld; });
        kept.wait();
        EXPECT_TRUE(alsoHeldSeen.expired());
    }
}

TEST(Executor, DedicatedThreadsCarryTheirReasonAsName)
{
    const struct {
        const char* why;
        const char* name; // the system keeps 15 characters
    } cases[] = {
        {"job worker", "job worker"},
        {"recording writer thread", "recording write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Task<std::string> task = runDedicated(c.why, [] {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            return std::string(name);
        });
        EXPECT_EQ(task.get(), c.name);
    }
}

} // namespace
