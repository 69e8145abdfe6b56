// SPDX-License-Identifier: GPL-3.0-or-later
// What the effect dialogs need of the program around it: the frame store and the frame
// panel's list, the board and its work boards, the frame panel's delay box, the window
// the dialogs stand over, whether the frames are busy elsewhere, and the progress bar and
// the event loop while a run goes. The host holds what the effects keep between their
// windows; the effects alone look at it.
#pragma once

#include "effects/effects_state.h"

#include <QString>

class FrameListView;
class QWidget;
struct BoardGlobals;
struct CoreGlobals;

class EffectsHost {
public:
    virtual ~EffectsHost() = default;

    virtual CoreGlobals& core() = 0;
    virtual BoardGlobals& board() = 0;
    // 帧列表框 (current row, row count) and the refresh of its rows.
    virtual FrameListView& frameView() = 0;
    // The window the effect dialogs stand over.
    virtual QWidget* dialogParent() = 0;
    // The frame panel's 延迟框; empty while there is no panel.
    virtual QString delayBoxText() const = 0;
    // True while a recording, a playback or a save runs: no frames may be added then.
    virtual bool framesBusy() const = 0;
    // 进度条1 while a run goes (0 of 0 when it ends).
    virtual void setProgress(int value, int maximum) = 0;
    // Lets the window's pending events through during a run; false when the program is
    // closing.
    virtual bool letEventsThrough() = 0;

    // Made with the host and kept as long as it lives.
    EffectsState& effectsState() { return state_; }

private:
    EffectsState state_;
};
