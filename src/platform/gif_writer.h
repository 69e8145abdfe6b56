// SPDX-License-Identifier: GPL-3.0-or-later
// GIF89a writer: each frame gets its own palette of at most 256 colours
// (libimagequant), the stream is written with giflib.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;
struct GifFileType;

struct GifOptions {
    bool dither = true;      // Floyd–Steinberg dithering when a frame has more colours than its palette
    bool interlace = false;  // store rows in the four-pass interlaced order
    int loopCount = -1;      // -1: no NETSCAPE2.0 block (plays once); 0: forever; n: the block's count n (max 65535)
};

class GifWriter {
public:
    // Writes the header, the logical screen (no global palette) and, when
    // loopCount >= 0, the loop block. The screen must be 1..65535 on each side.
    GifWriter(QIODevice* out, QSize screen, GifOptions options = {});
    // A writer dropped before finish() writes nothing more.
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Quantizes the frame and writes its graphic control extension and image at
    // the screen's top-left corner. Parts beyond the screen are cropped; the
    // delay is clamped to 0..65535 hundredths of a second. Pixels with alpha 0
    // become the transparent index, all others count as opaque.
    bool addFrame(const QImage& frame, int delayCentiseconds);
    // Writes the trailer. The writer takes no frames afterwards.
    bool finish();

    // Empty while everything succeeded; after a failure every later call fails.
    QString errorText() const;

    struct Sink {
        QIODevice* device = nullptr;
        bool failed = false;
        bool discard = false;
    };

private:
    bool fail(const QString& text);
    bool gifFailed(const char* step);

    GifFileType* gif_ = nullptr;
    Sink sink_;
    QSize screen_;
    GifOptions options_;
    QString error_;
};
