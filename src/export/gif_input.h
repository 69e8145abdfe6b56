// SPDX-License-Identifier: GPL-3.0-or-later
// 文件/打开GIF动画: an animated GIF replaces the frames, one frame per GIF image, each
// as a GIF player shows it, with the GIF's delays.
#pragma once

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
};

struct GifFrames {
    QSize screen;
    std::vector<GifFrame> frames;
};

// How each frame's picture is stored.
enum class GifFramePicture {
    own,   // PNG, pixels no image covered stay transparent
    inBox, // BMP of the frame drawn over a box's background colour
};

// The whole GIF decoded, or nothing when it is broken, empty or beyond the reader's limits,
// or when `carryOn`, asked after every frame, says to stop.
std::optional<GifFrames> decodeGifFrames(const QByteArray& bytes, GifFramePicture kind = GifFramePicture::own,
                                         QRgb boxBackground = qRgb(255, 255, 255),
                                         const std::function<bool()>& carryOn = {});

// The decoded frames replace the current ones: store emptied, the board takes the GIF's
// size, one frame per GIF frame, frame 1 shown, the rows rewritten (none selected).
// 进度条1 counts the frames appended, then goes back to 0; events get through after
// each, and a window closing meanwhile stops the appending (false then).
bool replaceFramesWithGif(AnimationFileHost& host, const GifFrames& gif);

// Decodes `bytes` for 打开GIF动画 or 分解GIF动画 while the window goes on answering:
// frame commands wait, 进度条1 shows the work as busy, and a window closing meanwhile
// stops it (`closing` set, nothing returned).
std::optional<GifFrames> decodeGifInWindow(AnimationFileHost& host, const QByteArray& bytes, GifFramePicture kind,
                                           QRgb boxBackground, bool& closing);

// Reads and decodes the file; only a wholly readable GIF replaces the frames. False
// and "打开失败！" otherwise, nothing changed (and no message when the window closes).
bool loadGifAnimation(AnimationFileHost& host, const QString& path);

// The menu item: asks for the file, then loadGifAnimation.
void openGifAnimation(AnimationFileHost& host);
