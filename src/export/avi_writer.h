// SPDX-License-Identifier: GPL-3.0-or-later
// The AVI branch of 保存钮: every frame as an uncompressed 24-bit key frame at the
// recording panel's rate, and the chosen WAV's sound as a second stream. Our own
// RIFF writer lays the file out as the system's AVI library does: "hdrl" with the
// stream headers, "movi" with the frames ("00db") and the sound ("01wb"), "idx1".
#pragma once

#include "export/frames_out.h"
#include "export/save_animation.h"
#include "export/sound_files.h"

#include <QString>

class ExportHost;
class FrameSnapshot;

// Files past this size cannot be indexed by an AVI 1.0 file; they are refused.
inline constexpr qint64 kMaxAviFileSize = 0xFFFFFFFFll;

struct AviVideo {
    QSize size;                      // every frame is made this size
    int rate = 0;                    // frames per second, > 0
    QRgb background = qRgb(0, 0, 0); // where a smaller frame does not reach
};

// The bytes the file will have, before anything is written.
qint64 aviFileSize(const AviVideo& video, int frameCount, const std::optional<WavSound>& sound);

// Writes the frames of the store through the write loop. A frame that cannot be read
// or decoded ends the write (unusableFrameText). Too large a file
// (aviFileSize above kMaxAviFileSize) fails before any frame is written.
WriteResult writeAviFile(const FrameSnapshot& frames, const AviVideo& video, const std::optional<WavSound>& sound,
                         const QString& path, const WriteHooks& hooks, QString* errorText = nullptr);

// The integer rate of the recording panel's 组合框_秒帧 text; nothing for 0 or less.
std::optional<int> aviFrameRate(const QString& rateText);

// The AVI branch of saveAnimation: the rate check, the output and sound dialogs, then
// the write (the sound read and the size checked first).
std::optional<AnimationWrite> prepareAvi(ExportHost& host, const SaveAnimationRequest& request);
