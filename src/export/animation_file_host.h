// SPDX-License-Identifier: GPL-3.0-or-later
// What drafts and GIF input need of the program around them: the services, the frames
// and the board they replace, the frame panel's list and the window their dialogs stand
// over. Their long work runs as jobs of the services' job service, which draw 进度条1.
#pragma once

#include "board/host_base.h"

class AnimationFileHost : public AllPartsHost {
public:
    // A running recording ends, keeping its frames (nothing when none runs): a job that
    // reads or replaces the frames must not have the recorder change them meanwhile.
    virtual void stopRecording() = 0;

protected:
    using AllPartsHost::AllPartsHost;
};
