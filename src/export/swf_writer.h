// SPDX-License-Identifier: GPL-3.0-or-later
// The SWF branch of 保存钮: a Flash movie (version 8) of the board's size and
// background in which every frame is a bitmap placed over the ones before it and
// shown for as many movie frames as its delay asks; an optional sound plays from
// the first movie frame to the last as the movie's stream sound (MP3 as it is, a
// WAV as 16-bit samples).
#pragma once

#include "export/frames_out.h"
#include "export/save_animation.h"
#include "export/sound_files.h"

#include <QString>

#include <variant>

class ExportHost;
class FrameSnapshot;

// The frame rate field holds 8.8 fixed point: rates above this are cut to it.
inline constexpr double kMaxSwfRate = 255.0;
// Each frame needs a bitmap and a shape, each with its own 16-bit number.
inline constexpr int kMaxSwfFrames = 32767;

// The real rate of 帧频框's text, at most kMaxSwfRate; nothing for a text without a
// number, 0 or less, or a rate the movie cannot hold (below 1/256).
std::optional<double> swfFrameRate(const QString& rateText);

// P = trunc(1000 / rate) milliseconds.
qint64 swfFramePeriodMs(double rate);

// How many movie frames show a frame of `delayMs`: one up to 3 × P, above that the
// number of whole j >= 1 with j × P < delay − P.
qint64 swfMovieFrames(qint64 delayMs, qint64 periodMs);

// The movie's sound: MP3 frames or 16-bit little-endian samples.
struct SwfPcm {
    int sampleRate = 44100; // 5512, 11025, 22050 or 44100
    int channels = 1;
    QByteArray samples; // 16-bit, interleaved
};
using SwfSound = std::variant<std::monostate, Mp3Sound, SwfPcm>;
struct SwfSoundFile {
    QByteArray bytes; // the MP3 bytes the Mp3Sound's frames point into
    SwfSound sound;
};

// A sound file for the movie: a PCM WAV (8 or 16 bits, resampled to 44100 Hz when its
// rate is not one a movie has), an FLV with MP3 sound, or an MP3. Nothing otherwise.
std::optional<SwfSoundFile> readSwfSound(const QByteArray& bytes);

struct SwfMovie {
    QSize size; // the board's size
    QRgb background = qRgb(255, 255, 255);
    double rate = 12; // from swfFrameRate
};

// Writes the frames of the store (at most kMaxSwfFrames) through the write loop. A
// frame that cannot be read or decoded ends the write (unusableFrameText).
WriteResult writeSwfFile(const FrameSnapshot& frames, const SwfMovie& movie, const SwfSoundFile* sound,
                         const QString& path, const WriteHooks& hooks, QString* errorText = nullptr);

// The SWF branch of saveAnimation: the rate and frame count checks, the output and sound
// dialogs, then the write (the sound read first).
std::optional<AnimationWrite> prepareSwf(ExportHost& host, const SaveAnimationRequest& request);
