// SPDX-License-Identifier: GPL-3.0-or-later
// What the core keeps while the program runs, in two parts: the services every subsystem
// asks through (prompts, file dialogs, the settings file, the job service) and the frame
// document (the frame store, the frame list's current frame, the format frames are stored
// in). Subsystems get the part they need from their host; only the application holds both.
#pragma once

#include "core/file_helpers.h"
#include "core/frame_store.h"
#include "core/jobs.h"
#include "core/picture_format.h"
#include "core/settings.h"
#include "platform/file_dialog.h"
#include "platform/prompts.h"

#include <memory>

struct CoreServices {
    // Platform services; tests put answering fakes here.
    std::unique_ptr<Prompts> prompts;
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<CommonDialog> commonDialog;

    QString settingsPath;               // program folder + "/gifpz.ini"
    std::unique_ptr<Settings> settings; // over settingsPath
    // The long work under way off the window's thread, one job at a time.
    JobService jobs;
};

struct FrameDocument {
    FrameStore frameStore; // the store file and the frame list
    int currentFrame = 0;
    // The picture format frames are stored in (录制格式框).
    PictureFormat frameFormat = PictureFormat::asCaptured;
    bool delayFactorEdited = false;
};

// Both parts, as the application holds them. The services come second so that they go
// first: the job service stops its job before the frame store it works on goes.
struct CoreState : FrameDocument, CoreServices {};

// Whether a command that changes the frames must not run now: a job is under way (the
// status bar says which).
inline bool framesBusyFor(CoreServices& services)
{
    return services.jobs.refuseWhileBusy();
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
