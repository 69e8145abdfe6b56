// SPDX-License-Identifier: GPL-3.0-or-later
// What drafts and GIF input need of the program around them: the state they replace,
// the frame panel's list and the window their dialogs stand over. Their long work runs as
// jobs of core().jobs, which draw 进度条1.
#pragma once

class FrameListView;
class QWidget;
struct BoardGlobals;
struct CoreGlobals;

class AnimationFileHost {
public:
    virtual ~AnimationFileHost() = default;

    virtual CoreGlobals& core() = 0;
    virtual BoardGlobals& board() = 0;
    // 帧列表框 and the board that shows the frames.
    virtual FrameListView& frameView() = 0;
    virtual QWidget* dialogParent() = 0;
    // A running recording ends, keeping its frames (nothing when none runs): a job that
    // reads or replaces the frames must not have the recorder change them meanwhile.
    virtual void stopRecording() = 0;
};
