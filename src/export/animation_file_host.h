// SPDX-License-Identifier: GPL-3.0-or-later
// What drafts and GIF input need of the program around them: the services, the frames
// and the board they replace, the frame panel's list and the window their dialogs stand
// over. Their long work runs as jobs of the services' job service, which draw 进度条1.
#pragma once

class FrameListView;
class QWidget;
struct BoardDocument;
struct CoreServices;
struct FrameDocument;
struct WorkBoards;

class AnimationFileHost {
public:
    virtual ~AnimationFileHost() = default;

    virtual CoreServices& services() = 0; // prompts, file dialogs, settings, jobs
    virtual FrameDocument& frames() = 0;
    virtual WorkBoards& canvases() = 0;         // 主画板 and its work boards
    virtual BoardDocument& boardDocument() = 0; // the shapes and their pictures
    // 帧列表框 and the board that shows the frames.
    virtual FrameListView& frameView() = 0;
    virtual QWidget* dialogParent() = 0;
    // A running recording ends, keeping its frames (nothing when none runs): a job that
    // reads or replaces the frames must not have the recorder change them meanwhile.
    virtual void stopRecording() = 0;
};
