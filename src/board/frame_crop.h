// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting every frame of the animation to the band dragged with 剪裁.
#pragma once

#include "board/board_document.h"
#include "board/work_boards.h"

#include <QByteArray>

#include <functional>
#include <optional>

struct CoreServices;
struct FrameDocument;

// One frame's picture cut to `band` (frame pixels): the band's size on `background`, with
// the part of the frame inside the band drawn at its place; the rest of a smaller frame
// stays background. Encoded once, in picture format number `frameFormat` (BMP for 0 or a
// number no format has). nullopt when the encoder fails.
std::optional<QByteArray> cropFramePicture(const QByteArray& picture, const Rect& band, Colour background,
                                           int frameFormat);

// Cuts every frame to the band on `background`, in the frame format core.frameFormat, as
// the job "剪裁所有帧": the frames are read, cut (several at a time, only a few in memory)
// and written into a new store file on workers, while the window goes on; the new file
// takes the store's place in one step on the window's thread, where the rows and marks
// are refreshed and the frame-background shape, if any, shows the current frame as cut.
// All or nothing: stopped (Esc, the window closing) or failed, every frame stays as it
// was; a failure is told in one message naming the reason. True when the job started;
// `ended` then runs on the window's thread once it is over, however it ended. False, with
// nothing started, when there are no frames, while another job runs (the status bar says
// why) or when the new file cannot be made (a message says why).
bool startFrameCrop(CoreServices& services, FrameDocument& frames, BoardDocument& document, WorkBoards& canvases,
                    const Rect& band, Colour background, std::function<void()> ended = {});
