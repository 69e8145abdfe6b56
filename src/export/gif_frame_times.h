// SPDX-License-Identifier: GPL-3.0-or-later
// Which frames of an animation go into a GIF file and with what delay. A GIF delay is
// in hundredths of a second, and browsers and most viewers show a frame of 0 or 1
// hundredth for a tenth of a second: a clip of such frames would play several times too
// slowly. So a frame whose delay in the file would be under 2 hundredths is not written:
// its time is carried on to the next frame, which then shows in its place. What the
// truncation to hundredths leaves over is carried on as well, so the file plays as long
// as the frames' delays add up to, within 10 ms (frames of 16 ms mostly go in as every
// other picture with 3 hundredths).
//
// The last frame is always written, with at least 2 hundredths; when its own time is
// under a hundredth, the frame before it gives up a hundredth (or, having only 2, its
// place) so that the total still holds. A delay past the 16-bit field is cut to 65535;
// a negative one counts as 0.
#pragma once

#include <QtGlobal>

#include <vector>

class GifFrameTimes {
public:
    // The frames' delays in milliseconds, in list order.
    explicit GifFrameTimes(const std::vector<qint32>& delaysMs);

    // Frames are numbered from 1, as in the frame list.
    int count() const { return int(frames_.size()); }
    bool written(int n) const { return frames_[size_t(n - 1)].written; }
    // The delay in the file, in hundredths; 0 for a frame that is not written.
    qint32 hundredths(int n) const { return frames_[size_t(n - 1)].hundredths; }

    // Shortest delay in hundredths that viewers play as written.
    static constexpr qint32 kShortest = 2;

private:
    struct Frame {
        bool written = false;
        qint32 hundredths = 0;
    };
    std::vector<Frame> frames_;
};
