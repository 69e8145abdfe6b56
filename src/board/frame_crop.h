// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting every frame of the animation to the band dragged with 剪裁.
#pragma once

#include "board/board_document.h"
#include "board/work_boards.h"

#include <QByteArray>

#include <optional>

class FrameStore;

// One frame's picture cut to `band` (frame pixels): the band's size on `background`, with
// the part of the frame inside the band drawn at its place; the rest of a smaller frame
// stays background. Encoded once, in picture format number `frameFormat` (BMP for 0 or a
// number no format has). nullopt when the encoder fails.
std::optional<QByteArray> cropFramePicture(const QByteArray& picture, const Rect& band, Colour background,
                                           int frameFormat);

// Every frame cut to the band on 主画板's background colour and stored again, several at
// a time on worker threads with only a few frames in memory. All or nothing: false, with
// every frame as it was, when any frame could not be stored. The frame-background shape,
// if any, then shows frame `currentFrame` as cut. No frames: nothing, true.
bool cropFramesToBand(FrameStore& store, BoardDocument& document, const WorkBoards& canvases, const Rect& band,
                      int frameFormat, int currentFrame);
