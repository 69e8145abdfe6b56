// SPDX-License-Identifier: GPL-3.0-or-later
// A GIF playing in a label as a GIF viewer plays it, its frames decoded on a thread of its
// own (it lives as long as the GIF plays, mostly waiting for room for the next frame): the
// window's thread only puts each frame in the label when its time comes, so a large GIF
// plays without the window waiting for its decoding.
#pragma once

#include "platform/executor.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QLabel;

class GifPreview final : public QObject {
public:
    explicit GifPreview(QObject* parent = nullptr);
    ~GifPreview() override;
    GifPreview(const GifPreview&) = delete;
    GifPreview& operator=(const GifPreview&) = delete;

    // Plays `bytes`, a GIF our reader takes, of `frames` frames, in `box`, over and over
    // until stop(). What played before stops first.
    void play(const QByteArray& bytes, int frames, QLabel* box);
    // Stops playing; the box keeps the frame it shows.
    void stop();
    // Whether a GIF plays.
    bool isValid() const { return box_ != nullptr; }
    // The frames of the GIF that plays (0 when none does).
    int frameCount() const { return isValid() ? frames_ : 0; }
    // How many frames have been put in the box since play().
    qint64 framesShown() const { return shown_; }

private:
    struct Frame {
        QImage picture;
        int delayMs = 0;
    };
    // Puts the next decoded frame in the box and times the one after it; when none is
    // decoded yet, the decoding thread calls again once one is.
    void showNext();

    QLabel* box_ = nullptr;
    int frames_ = 0;
    qint64 shown_ = 0;
    QTimer timer_;
    bool waiting_ = false; // the time for a frame came before the frame

    std::mutex mutex_;
    std::condition_variable room_; // the queue has room, or the thread is to stop
    std::deque<Frame> decoded_;
    std::shared_ptr<std::atomic<bool>> stop_;
    Task<void> decoder_;
};
