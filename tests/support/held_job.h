// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/frame_store.h"
#include "core/jobs.h"
#include "support/wait.h"

#include <atomic>
#include <chrono>
#include <thread>

// A job that keeps the service busy until this goes: what a save or an opening under way
// looks like to the commands pressed meanwhile. Given the frame store, it holds the store's
// lease as such a job does, so that a command changing the frames meanwhile stops a build
// that checks.
class HeldJob {
public:
    explicit HeldJob(JobService& jobs, const QString& what = QStringLiteral("保存动画"), FrameStore* frames = nullptr)
        : jobs_(jobs)
    {
        JobOrder job;
        job.what = what;
        job.frames = frames;
        job.work = [this](JobContext& context) {
            while (!release_ && !context.stopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return JobResult::done();
        };
        started_ = jobs_.start(std::move(job));
    }
    ~HeldJob()
    {
        release_ = true;
        waitForJobs(jobs_, 10000);
    }
    HeldJob(const HeldJob&) = delete;
    HeldJob& operator=(const HeldJob&) = delete;

    bool started() const { return started_; }

private:
    JobService& jobs_;
    std::atomic<bool> release_{false};
    bool started_ = false;
};
