// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one pool of worker threads, and the only place in src/ that makes
// threads. Work off the window's thread is handed to it as a task:
//
//   runTask(work)           on the pool (max(2, hardware threads) workers), for work
//                           that ends by itself: decoding, coding, compressing, reading.
//   runDedicated(why, work) on a thread of its own, for work that lives as long as
//                           something else does (a job's worker, a writer fed until a
//                           recording ends) and would hold a pool worker for that long.
//
// `work` is called with a std::stop_token (or with nothing, when it takes nothing) and
// its result, or the exception it threw, is kept for the task's handle. Destroying a
// handle neither stops nor waits for its work: the work ends on its own, and
// waitForAllTasks() (called at the program's end) waits for what is still running.
// A wait on a pool task that no worker has started yet runs it on the waiting thread,
// so that work on the pool that waits for tasks of its own cannot starve the pool.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace executor_detail {

// What a task's handle and the thread running it share.
class TaskCore {
public:
    virtual ~TaskCore() = default;

    // Takes the task for running; false when someone else already has.
    bool claim();
    // Runs a claimed task, keeps its result, and wakes those waiting for it.
    void runClaimed();
    // Runs the task here when it was not taken yet, else waits until it has ended.
    void wait();
    // Waits at most `time` for the task to end, never running it here.
    bool waitFor(std::chrono::nanoseconds time);
    bool ended() const;

    std::stop_source stop;

protected:
    // Calls the work, keeps its result or exception, and drops the work (and what it
    // holds) before the task counts as ended.
    virtual void invoke() = 0;

private:
    enum class Stage { Waiting, Running, Ended };
    mutable std::mutex mutex_;
    std::condition_variable endedChanged_;
    Stage stage_ = Stage::Waiting;
};

template <class T>
class ResultCore : public TaskCore {
public:
    T take()
    {
        if (error_)
            std::rethrow_exception(error_);
        return std::move(*value_);
    }

protected:
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <>
class ResultCore<void> : public TaskCore {
public:
    void take()
    {
        if (error_)
            std::rethrow_exception(error_);
    }

protected:
    std::exception_ptr error_;
};

template <class F>
decltype(auto) callWork(F& work, std::stop_token token)
{
    if constexpr (std::is_invocable_v<F&, std::stop_token>)
        return work(std::move(token));
    else
        return work();
}

template <class F>
using WorkResult = decltype(callWork(std::declval<F&>(), std::stop_token()));

template <class T, class F>
class WorkCore final : public ResultCore<T> {
public:
    explicit WorkCore(F work) : work_(std::move(work)) {}

private:
    void invoke() override
    {
        try {
            if constexpr (std::is_void_v<T>)
                callWork(*work_, this->stop.get_token());
            else
                this->value_.emplace(callWork(*work_, this->stop.get_token()));
        } catch (...) {
            this->error_ = std::current_exception();
        }
        work_.reset();
    }

    std::optional<F> work_;
};

void submitToPool(std::shared_ptr<TaskCore> task);
void startDedicated(const char* why, std::shared_ptr<TaskCore> task);

} // namespace executor_detail

// A handle on work handed to the executor. Like std::future it moves and does not copy,
// and get() hands the result over once.
template <class T>
class Task {
public:
    Task() = default;
    explicit Task(std::shared_ptr<executor_detail::ResultCore<T>> core) : core_(std::move(core)) {}
    Task(Task&&) noexcept = default;
    Task& operator=(Task&&) noexcept = default;

    // False for a default handle and after get().
    bool valid() const { return core_ != nullptr; }
    // True once the work has ended (returned or thrown).
    bool ready() const { return core_ && core_->ended(); }
    // Waits until the work has ended; a pool task not started yet runs here.
    void wait() const
    {
        if (core_)
            core_->wait();
    }
    // Waits at most `time` for the work to end, without ever running it on this thread
    // (for a wait that looks at something else meanwhile); true when it has ended. Pool
    // work that waits so for pool work, again and again, holds a worker meanwhile: that
    // is for threads outside the pool.
    template <class Rep, class Period>
    bool waitFor(std::chrono::duration<Rep, Period> time) const
    {
        return core_ && core_->waitFor(std::chrono::duration_cast<std::chrono::nanoseconds>(time));
    }
    // Waits, then hands over the work's result, or rethrows its exception.
    T get()
    {
        wait();
        std::shared_ptr<executor_detail::ResultCore<T>> core = std::move(core_);
        return core->take();
    }
    // Asks the work to stop: its std::stop_token says so from now on.
    void requestStop()
    {
        if (core_)
            core_->stop.request_stop();
    }
    bool stopRequested() const { return core_ && core_->stop.stop_requested(); }

private:
    std::shared_ptr<executor_detail::ResultCore<T>> core_;
};

// Runs `work` on the pool.
template <class F>
auto runTask(F&& work)
{
    using Work = std::decay_t<F>;
    using T = executor_detail::WorkResult<Work>;
    auto core = std::make_shared<executor_detail::WorkCore<T, Work>>(std::forward<F>(work));
    executor_detail::submitToPool(core);
    return Task<T>(std::move(core));
}

// Runs `work` on a thread of its own, named `why` (as far as the system's 15 characters
// of a thread's name go). A wait on it always waits: it never runs on the waiting thread.
template <class F>
auto runDedicated(const char* why, F&& work)
{
    using Work = std::decay_t<F>;
    using T = executor_detail::WorkResult<Work>;
    auto core = std::make_shared<executor_detail::WorkCore<T, Work>>(std::forward<F>(work));
    executor_detail::startDedicated(why, core);
    return Task<T>(std::move(core));
}

// How many workers the pool has.
int poolWorkers();

// Waits until every task handed over so far has ended, and the threads of dedicated
// tasks are gone. Not from inside a task (it would wait for itself).
void waitForAllTasks();
