// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF writer's recoding of the pixels of a frame that the screen already shows.
#pragma once

#include "codec/gif_frame_coding.h"

#include <QImage>
#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gifcoding {

// The screen a frame is written over: the colour of each of its pixels, row by row, its
// width, and the transparent entry of the screen palette for frames that use that palette.
struct ShownScreen {
    const std::vector<uint32_t>& colours;
    int width = 0;
    int transparentSlot = -1;
};

// How closely the pixels of a frame are looked at.
struct ShownPixelsCheck {
    const QImage* source = nullptr; // the frame's own pixels; null: exact colours only
    int slack = 0;                  // the squared distance from the source a pixel may move
    size_t wholeBits = 0;           // the frame's code length as it is; 0: not known
    bool spread = false;            // a large frame's rows on every core
};

// Recodes the pixels of a frame whose colour the screen already shows, or, given
// the frame's `source` pixels (RGBA8888, the frame's size), shows no further from
// the source than the frame's own colour or than `slack` (squared) and lies in a
// long enough run of such pixels in its row: transparent, or the index before
// them when that continues a run; then cuts the frame to the
// pixels that change the screen, when all that codes smaller. A pixel kept that
// way is measured against the frame's own source, so errors cannot build up from
// frame to frame. `wholeBits`, when not 0, is the frame's code length as it is
// (lzwCodeBits). Where the screen already shows a pixel's colour, the frame's
// `either` offers the coder both transparent and that colour's entry. With `spread`
// the rows of a large frame are looked at on every core; the result is the same
// either way.
void dropShownPixels(IndexedFrame& frame, QPoint& origin, const ShownScreen& screen,
                     const ShownPixelsCheck& check = {});

} // namespace gifcoding
