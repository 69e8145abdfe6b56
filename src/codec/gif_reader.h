// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an animated GIF from memory: every frame composed as a GIF player shows it
// (disposal methods, transparency, images smaller than the screen or partly off it,
// local colour tables, interlaced rows), within limits checked before anything large
// is allocated.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

struct GifReadLimits {
    int maxFrames = 20000;
    int maxSide = 16384;                     // logical screen width and height
    qint64 maxTotalPixels = qint64(1) << 33; // screen pixels per frame plus image pixels, summed
};

struct GifReadResult {
    bool ok = false;
    QSize screen;   // the logical screen
    int frames = 0; // frames handed to the callback
    QString error;  // why the file was refused (for the log)
};

// Calls `frame` with each composed frame (Format_ARGB32, the screen's size; pixels no
// image has covered yet are transparent) and its delay in hundredths of a second (0 when
// the frame has no graphic control block). The callback may return false to stop:
// the result is then not ok. A file that breaks off, or has no image, is not ok; nor is
// one whose screen is far larger than its images can fill (see gifScreenInProportion).
// Some files that other readers show are taken as they show them: an image without any
// colour table gets a default one (index 0 black, 1 white, every other index black); LZW
// minimum code sizes up to 11 are read (giflib takes up to 8); and where something else
// than a block follows a complete image (such as a second GIF header), the animation
// ends with the frames read before it.
GifReadResult readGifFrames(const QByteArray& bytes, const std::function<bool(const QImage& frame, int delay)>& frame,
                            const GifReadLimits& limits = {});
