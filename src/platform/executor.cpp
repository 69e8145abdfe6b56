// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/executor.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace executor_detail {

bool TaskCore::claim()
{
    const std::lock_guard lock(mutex_);
    if (stage_ != Stage::Waiting)
        return false;
    stage_ = Stage::Running;
    return true;
}

bool TaskCore::ended() const
{
    const std::lock_guard lock(mutex_);
    return stage_ == Stage::Ended;
}

void TaskCore::wait()
{
    if (claim()) {
        runClaimed();
        return;
    }
    std::unique_lock lock(mutex_);
    endedChanged_.wait(lock, [this] { return stage_ == Stage::Ended; });
}

bool TaskCore::waitFor(std::chrono::nanoseconds time)
{
    std::unique_lock lock(mutex_);
    return endedChanged_.wait_for(lock, time, [this] { return stage_ == Stage::Ended; });
}

namespace {

void nameThisThread(const char* name)
{
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
}

// The pool, the dedicated threads and the count of tasks not ended yet. Made on first
// use: at the program's end it waits for what is left, and goes, before the statics
// made earlier that the work may still use.
class Executor {
public:
    static Executor& instance()
    {
        static Executor executor;
        return executor;
    }

    ~Executor()
    {
        waitForAll();
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        queued_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    int workerCount() const { return int(std::max(2u, std::thread::hardware_concurrency())); }

    void submit(std::shared_ptr<TaskCore> task)
    {
        bool queued = false;
        {
            const std::lock_guard lock(mutex_);
            if (!started_) {
                started_ = true;
                const int count = workerCount();
                try {
                    for (int i = 0; i < count; ++i)
                        workers_.emplace_back([this] { work(); });
                } catch (const std::system_error&) {
                    // The system gives no more threads: the workers made so far do it all.
                }
            }
            ++unended_;
            queued = !workers_.empty();
            if (queued)
                queue_.push_back(task);
        }
        if (!queued) {
            // Without a single worker, work runs where it is handed over.
            task->claim();
            task->runClaimed();
            return;
        }
        queued_.notify_one();
    }

    void startDedicated(const char* why, std::shared_ptr<TaskCore> task)
    {
        // Taken before its thread starts, so that a wait never runs it elsewhere.
        task->claim();
        const std::lock_guard lock(mutex_);
        // The threads whose work has ended are joined now, so that they do not pile up.
        std::erase_if(dedicated_, [](Dedicated& d) {
            if (!d.gone->load())
                return false;
            d.thread.join();
            return true;
        });
        auto gone = std::make_shared<std::atomic<bool>>(false);
        dedicated_.push_back({std::thread([this, name = std::string(why), task = std::move(task), gone]() mutable {
                                  nameThisThread(name.c_str());
                                  task->runClaimed();
                                  task.reset();
                                  gone->store(true);
                              }),
                              gone});
        // Counted once its thread exists: a thread the system refuses throws std::system_error.
        ++unended_;
    }

    void taskEnded()
    {
        const std::lock_guard lock(mutex_);
        --unended_;
        if (unended_ == 0)
            allEnded_.notify_all(); // under the lock: the executor may go as soon as it is free
    }

    void waitForAll()
    {
        std::vector<Dedicated> dedicated;
        {
            std::unique_lock lock(mutex_);
            allEnded_.wait(lock, [this] { return unended_ == 0; });
            dedicated.swap(dedicated_);
        }
        for (Dedicated& d : dedicated)
            d.thread.join();
    }

private:
    void work()
    {
        nameThisThread("tamberly-pool");
        for (;;) {
            std::shared_ptr<TaskCore> task;
            {
                std::unique_lock lock(mutex_);
                queued_.wait(lock, [this] { return closing_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            // A task a waiting thread ran itself is skipped: it counted as ended there.
            if (task->claim())
                task->runClaimed();
        }
    }

    struct Dedicated {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> gone;
    };

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable allEnded_;
    std::deque<std::shared_ptr<TaskCore>> queue_;
    std::vector<std::thread> workers_;
    std::vector<Dedicated> dedicated_;
    long unended_ = 0;
    bool started_ = false;
    bool closing_ = false;
};

} // namespace

void TaskCore::runClaimed()
{
    invoke();
    {
        const std::lock_guard lock(mutex_);
        stage_ = Stage::Ended;
    }
    endedChanged_.notify_all();
    Executor::instance().taskEnded();
}

void submitToPool(std::shared_ptr<TaskCore> task)
{
    Executor::instance().submit(std::move(task));
}

void startDedicated(const char* why, std::shared_ptr<TaskCore> task)
{
    Executor::instance().startDedicated(why, std::move(task));
}

} // namespace executor_detail

int poolWorkers()
{
    return executor_detail::Executor::instance().workerCount();
}

void waitForAllTasks()
{
    executor_detail::Executor::instance().waitForAll();
}
