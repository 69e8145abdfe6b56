// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the frame list as an animated GIF: the records the writer is driven
// with, the loop count typed into the dialog, the GIF's sink of the write loop, and
// the GIF branch of 保存钮.
#pragma once

#include "codec/gif_writer.h"
#include "core/picture_format.h"
#include "export/frames_out.h"
#include "export/save_animation.h"

#include <QRgb>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class ExportHost;
class FrameSnapshot;

// What the animation as a whole is begun with.
struct GifAnimationSettings {
    qint32 width = 0;      // the board's width in pixels
    qint32 height = 0;     // the board's height in pixels
    bool loops = false;    // whether the animation repeats at all
    qint32 loopCount = 0;  // repetitions; 0 means endless
    qint32 frameCount = 0; // frames in the frame list
    bool interlaced = false;
    // The board's background colour: frames are drawn over it, and it fills the
    // board wherever a frame does not reach, as on the board itself.
    QRgb background = qRgb(255, 255, 255);
    // Whether a frame is dithered, asked anew for every frame as it is written, on the
    // thread that writes (dithered when empty).
    std::function<bool()> dither;
    // Bytes of frames the palette pass keeps, decoded, for the writing pass (-1: a share
    // of the machine's memory, at most 1 GiB). Frames past it are read and decoded again
    // then; only their picture in the frame format is kept, when it fits, so that no
    // frame is converted twice.
    qint64 keptFramesBudget = -1;
};

// What goes with each frame.
struct GifFrameSettings {
    qint32 delay = 0; // hundredths of a second (the writer clamps to 65535)
    bool dithered = false;
};

// The loop count typed into 次数框: a number n >= 1 repeats n times; "无限次"
// repeats forever (count 0); anything else plays once.
void applyLoopText(const QString& text, GifAnimationSettings& settings);

// The writer's options for the record: no loop block when it does not loop.
GifOptions gifOptionsFor(const GifAnimationSettings& settings);

// Writes the frames of the store through the write loop, each converted to
// `frameFormat` first when that is not PictureFormat::asCaptured (kept as stored when
// the conversion fails). The loop passes over the frames twice, once for the clip's
// palette and once to write, and the progress counts both. A frame whose picture cannot
// be read or decoded ends the write in the palette pass (unusableFrameText).
// Frames go in as GifFrameTimes says: those too short for viewers are left out
// (neither read nor decoded), their time carried on to the next.
WriteResult writeGifAnimation(const FrameSnapshot& frames, const GifAnimationSettings& settings,
                              PictureFormat frameFormat, const QString& path, const WriteHooks& hooks,
                              QString* errorText = nullptr);

// The GIF branch of saveAnimation: the output dialog, then the write.
std::optional<AnimationWrite> prepareGif(ExportHost& host, const SaveAnimationRequest& request);
