// SPDX-License-Identifier: GPL-3.0-or-later
// What drafts and GIF input need of the program around them: the state they replace,
// the frame panel's list, the window their dialogs stand over and the progress bar 进度条1.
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
    // 进度条1.
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgress(int value) = 0;
    // Lets pending events through during a long save; false when the program is closing.
    virtual bool letEventsThrough() = 0;
};
