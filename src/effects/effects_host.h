// SPDX-License-Identifier: GPL-3.0-or-later
// What the effect dialogs need of the program around it: the frame store and the frame
// panel's list, the board and its work boards, the frame panel's delay box, the window
// the dialogs stand over, and whether a recording or playback runs. The host holds what
// the effects keep between their windows; the effects alone look at it. A run goes as a
// job of the core's job service, which draws its progress and stops it.
#pragma once

#include "board/host_base.h"
#include "core/frame_store.h"
#include "effects/effects_state.h"

#include <QString>

class EffectsHost : public AllPartsHost {
public:
    // The frame panel's 延迟框; empty while there is no panel.
    virtual QString delayBoxText() const = 0;
    // 延迟框 shows the delay of the frame in the selected row, as when the row was chosen
    // (a run may have changed it). Nothing while there is no panel.
    virtual void showSelectedFrameDelay() = 0;
    // True while a recording or a playback runs: no frames may be added then.
    virtual bool recordingOrPlaying() const = 0;
    // Where the frame store tells its failures while no run changes the frames (a run
    // tells its first failure itself, in its one message, and puts this back after each
    // change it makes).
    virtual FrameStore::ErrorReporter storeErrorReporter() = 0;

    // Made with the host and kept as long as it lives.
    EffectsState& effectsState() { return state_; }

protected:
    using AllPartsHost::AllPartsHost;

private:
    EffectsState state_;
};
