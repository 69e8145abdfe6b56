// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/gif_preview.h"

#include "codec/gif_reader.h"

#include <QLabel>
#include <QPixmap>

#include <algorithm>

namespace {

// Frames decoded ahead of the one shown.
constexpr size_t kAhead = 2;
// A frame of no delay (or one a viewer would not wait for) shows this long, as viewers do.
constexpr int kShortestDelayMs = 20;

} // namespace

GifPreview::GifPreview(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &GifPreview::showNext);
}

GifPreview::~GifPreview()
{
    stop();
}

void GifPreview::play(const QByteArray& bytes, int frames, QLabel* box)
{
    stop();
    if (!box || frames < 1)
        return;
    box_ = box;
    frames_ = frames;
    shown_ = 0;
    waiting_ = true;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    decoder_ = runDedicated("gif preview", [this, bytes, stop] {
        const auto take = [&](const QImage& picture, int delayCs) {
            Frame frame{picture.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                        std::max(kShortestDelayMs, delayCs * 10)};
            std::unique_lock lock(mutex_);
            room_.wait(lock, [&] { return stop->load() || decoded_.size() < kAhead; });
            if (stop->load())
                return false;
            decoded_.push_back(std::move(frame));
            // The window's thread takes it when its time has come already. This object
            // waits for the thread before it goes, so the call finds it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (waiting_)
                        showNext();
                },
                Qt::QueuedConnection);
            return true;
        };
        // Over and over; a GIF that yields no frame (it was checked, so only a stop) ends it.
        while (!stop->load() && readGifFrames(bytes, take).frames > 0) {
        }
    });
}

void GifPreview::stop()
{
    timer_.stop();
    if (stop_) {
        {
            const std::lock_guard lock(mutex_);
            stop_->store(true);
        }
        room_.notify_all();
    }
    decoder_.wait(); // within a frame's decoding
    decoder_ = {};
    stop_.reset();
    decoded_.clear();
    box_ = nullptr;
    frames_ = 0;
    waiting_ = false;
}

void GifPreview::showNext()
{
    if (!box_)
        return;
    Frame frame;
    {
        const std::lock_guard lock(mutex_);
        if (decoded_.empty()) {
            waiting_ = true;
            return;
        }
        frame = std::move(decoded_.front());
        decoded_.pop_front();
    }
    room_.notify_all();
    waiting_ = false;
    box_->setPixmap(QPixmap::fromImage(std::move(frame.picture)));
    ++shown_;
    timer_.start(frame.delayMs);
}
