// SPDX-License-Identifier: GPL-3.0-or-later
// What the effect dialogs need of the program around it: the frame store and the frame
// panel's list, the board and its work boards, the frame panel's delay box, the window
// the dialogs stand over, and whether a recording or playback runs. The host holds what
// the effects keep between their windows; the effects alone look at it. A run goes as a
// job of the core's job service, which draws its progress and stops it.
#pragma once

#include "core/frame_store.h"
#include "effects/effects_state.h"

#include <QString>

class FrameListView;
class QWidget;
struct BoardDocument;
struct CoreServices;
struct FrameDocument;
struct WorkBoards;

class EffectsHost {
public:
    virtual ~EffectsHost() = default;

    virtual CoreServices& services() = 0;       // prompts, file dialogs, settings, jobs
    virtual FrameDocument& frames() = 0;        // the frame store and the current frame
    virtual WorkBoards& canvases() = 0;         // 主画板 and its work boards
    virtual BoardDocument& boardDocument() = 0; // the shapes and the placement point
    // 帧列表框 (current row, row count) and the refresh of its rows.
    virtual FrameListView& frameView() = 0;
    // The window the effect dialogs stand over.
    virtual QWidget* dialogParent() = 0;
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

private:
    EffectsState state_;
};
