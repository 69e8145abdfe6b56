// SPDX-License-Identifier: GPL-3.0-or-later
// What the core keeps while the program runs: the platform services every subsystem
// asks through, the settings file, the frame store and the frame list's current frame.
#pragma once

#include "core/file_helpers.h"
#include "core/frame_store.h"
#include "core/jobs.h"
#include "core/settings.h"
#include "platform/file_dialog.h"
#include "platform/prompts.h"

#include <memory>

struct CoreGlobals {
    // Platform services; tests put answering fakes here.
    std::unique_ptr<Prompts> prompts;
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<CommonDialog> commonDialog;

    QString settingsPath;               // program folder + "/gifpz.ini"
    std::unique_ptr<Settings> settings; // over settingsPath
    FrameStore frameStore;              // the store file and the frame list
    int currentFrame = 0;
    // The picture format frames are stored in (录制格式框: 0 as captured).
    int frameFormat = 0;
    bool delayFactorEdited = false;
    // The long work under way off the window's thread, one job at a time.
    JobService jobs;
};

// Whether a command that changes the frames must not run now: a job is under way (the
// status bar says which).
inline bool framesBusyFor(CoreGlobals& core)
{
    return core.jobs.refuseWhileBusy();
}

// Sets a flag for the lifetime of the guard and puts the old value back: a recording
// tick marks itself running with it.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = old_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
    bool old_;
};
