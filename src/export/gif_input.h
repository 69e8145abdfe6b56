// SPDX-License-Identifier: GPL-3.0-or-later
// 文件/打开GIF动画: an animated GIF replaces the frames, one frame per GIF image, each
// as a GIF player shows it, with the GIF's delays.
#pragma once

#include "core/jobs.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class AnimationFileHost;

struct GifFrame {
    QByteArray picture; // picture bytes as they go into the frame store
    qint32 delayMs = 0; // the GIF's hundredths × 10; 0 stays 0
    QString digest;     // digestText of the picture, made where it was coded
};

struct GifFrames {
    QSize screen;
    std::vector<GifFrame> frames;
};

// How each frame's picture is stored.
enum class GifFramePicture {
    own,   // PNG (coded for speed), pixels no image covered stay transparent
    inBox, // BMP of the frame drawn over a box's background colour
};

// The whole GIF decoded, or nothing when it is broken, empty or beyond the reader's limits,
// or when `carryOn`, asked after every frame, says to stop.
std::optional<GifFrames> decodeGifFrames(const QByteArray& bytes, GifFramePicture kind = GifFramePicture::own,
                                         QRgb boxBackground = qRgb(255, 255, 255),
                                         const std::function<bool()>& carryOn = {});

// The file read and decoded on a job's worker: nothing when it cannot be read or is no
// GIF the reader takes, or when the job was stopped meanwhile (the frames stay as they
// are either way).
std::optional<GifFrames> readGifFile(JobContext& job, const QString& path, GifFramePicture kind,
                                     QRgb boxBackground = qRgb(255, 255, 255));

// On a job's worker, the decoded frames replace the current ones: one piece empties the
// store and the rows, gives the board the GIF's size and runs `prepare` (when given);
// the frames then go into the store a batch at a time with their rows, 进度条1 counting
// them; a last piece shows frame 1 and rewrites the rows (none selected). `replacing`
// becomes true once the store was emptied: a job stopped or failed after that keeps the
// frames added until then, and its finished step ends with showReplacedFrames.
JobResult replaceFramesWithGif(JobContext& job, AnimationFileHost& host, const GifFrames& gif, bool& replacing,
                               const std::function<void()>& prepare = {});

// Starts the job that reads the file and, when the whole GIF decodes, replaces the frames
// with it ("打开失败！" and nothing changed otherwise). False, having said why in the
// status bar, while other work runs.
bool loadGifAnimation(AnimationFileHost& host, const QString& path);

// The menu item: asks for the file, then loadGifAnimation.
void openGifAnimation(AnimationFileHost& host);
