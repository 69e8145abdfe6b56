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
    int maxSide = 16384;                       // logical screen width and height
    qint64 maxTotalPixels = qint64(1) << 33;   // screen pixels per frame plus image pixels, summed
};

struct GifReadResult {
    bool ok = false;
    QSize screen;       // the logical screen
    int frames = 0;     // frames handed to the callback
    QString error;      // why the file was refused (for the log)
};

// Calls `frame` with each composed frame (Format_ARGB32, the screen's size; pixels no
// image has covered yet are transparent) and its delay in hundredths of a second (0 when
// the frame has no graphic control block). The callback may return false to stop:
// the result is then not ok. A file that breaks off, or has no image, is not ok; nor is
// one whose screen is far larger than its images can fill (see gifScreenInProportion).
GifReadResult readGifFrames(const QByteArray& bytes, const std::function<bool(const QImage& frame, int delay)>& frame,
                            const GifReadLimits& limits = {});
