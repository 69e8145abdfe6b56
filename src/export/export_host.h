// SPDX-License-Identifier: GPL-3.0-or-later
// What saving animations needs of the program around it: the services, the frames, the
// size and background of 主画板, its own state, the window its dialogs stand over, the
// recording it may have to stop, and the recording panel's rate and sound choice. The
// save itself runs as a job of the services' job service, which draws 进度条1.
#pragma once

#include "board/host_base.h"
#include "board/work_boards.h"

#include <QString>

#include <optional>

struct ExportState;

class ExportHost : public HostBase {
public:
    // The frames saved; the window the save dialog stands over.
    using HostBase::dialogParent;
    using HostBase::frames;
    using HostBase::services;
    virtual BoardLook boardLook() const = 0; // 主画板's size and background now
    virtual ExportState& exporting() = 0;

    // A running recording ends, keeping its frames; nothing when none runs.
    virtual void stopRecording() = 0;
    // The recording panel's 组合框_秒帧; nothing while there is no panel.
    virtual std::optional<QString> recordingRateText() const = 0;
    virtual bool recordSound() const = 0; // the recording panel's 选择框_录音

protected:
    using HostBase::HostBase;
};
