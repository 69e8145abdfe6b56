// SPDX-License-Identifier: GPL-3.0-or-later
// What every animation writer shares: how a write ends, what the write loop asks
// of its caller, and the frames read in list order and decoded a few ahead on
// other threads.
#pragma once

#include "core/frame_store.h"

#include <QImage>
#include <QRgb>
#include <QSize>

#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <optional>

enum class WriteResult {
    saved,
    failed,  // nothing was left at the path
    stopped, // the loop was told to stop; nothing was left at the path
};

struct WriteHooks {
    std::function<void()> letEventsThrough; // before each frame (may be empty)
    std::function<bool()> stopRequested;    // after letting events through (may be empty)
    std::function<void(int)> progress;      // frames done so far (may be empty)

    // Lets events through and says whether the loop goes on.
    bool carryOn() const
    {
        if (letEventsThrough)
            letEventsThrough();
        return !(stopRequested && stopRequested());
    }
    void done(int frames) const
    {
        if (progress)
            progress(frames);
    }
};

// The picture as an RGB32 image of `size`: drawn at the top left over `background`
// when its own size differs. A null image when it cannot be read or decoded.
QImage framePictureAt(const std::optional<QByteArray>& picture, QSize size, QRgb background);

// The size of the first frame whose picture can be read; `fallback` when none can.
QSize firstFrameSize(FrameStore& store, QSize fallback);

// Frames 1..count of the store, read here in list order and handed to `decode` on
// other threads up to `ahead` frames beyond the one being written.
template <typename T>
class FramesAhead {
public:
    using Decode = std::function<T(std::optional<QByteArray>)>;
    // Frames for which `skip` says true are neither read nor decoded nor taken.
    using Skip = std::function<bool(int n)>;
    static constexpr int kDefaultAhead = 3;
    FramesAhead(FrameStore& store, int count, Decode decode, Skip skip = {}, int ahead = kDefaultAhead)
        : store_(store), count_(count), ahead_(ahead), decode_(std::move(decode)), skip_(std::move(skip))
    {
    }

    // Frame `n`'s result; frames are asked for in order from 1, each while the
    // store still holds it.
    T take(int n)
    {
        const int last = std::min(count_, store_.count());
        while (next_ <= last && next_ <= n + ahead_) {
            if (!skip_ || !skip_(next_))
                decoding_.push_back(std::async(std::launch::async, decode_, store_.readFramePicture(next_)));
            ++next_;
        }
        T out = decoding_.front().get();
        decoding_.pop_front();
        return out;
    }

private:
    FrameStore& store_;
    int count_;
    int ahead_;
    Decode decode_;
    Skip skip_;
    std::deque<std::future<T>> decoding_;
    int next_ = 1;
};
