// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/left_running.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class LeftWork {
public:
    ~LeftWork() { waitAll(); }

    void add(std::shared_ptr<void> work)
    {
        const std::lock_guard lock(mutex_);
        // Threads whose work has ended are joined at once.
        std::erase_if(running_, [](Running& r) {
            if (!r.ended->load())
                return false;
            r.thread.join();
            return true;
        });
        auto ended = std::make_shared<std::atomic<bool>>(false);
        running_.push_back({std::thread([work = std::move(work), ended]() mutable {
                                work.reset();
                                ended->store(true);
                            }),
                            ended});
    }

    void waitAll()
    {
        std::vector<Running> running;
        {
            const std::lock_guard lock(mutex_);
            running.swap(running_);
        }
        for (Running& r : running)
            r.thread.join();
    }

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::mutex mutex_;
    std::vector<Running> running_;
};

// Made on first use: at the program's end it waits, and goes, before the statics made
// earlier that its work may still use.
LeftWork& leftWork()
{
    static LeftWork work;
    return work;
}

} // namespace

void leaveRunning(std::shared_ptr<void> work)
{
    if (work)
        leftWork().add(std::move(work));
}

void waitForLeftWork()
{
    leftWork().waitAll();
}
