// SPDX-License-Identifier: GPL-3.0-or-later
// One recorded picture on its way into the frame store: skip it when it equals the
// last one, encode it in the recording's format, append it. With short intervals the
// encoding runs in the background while the next snapshot is taken, and the frame is
// stored at the next tick (or when the recording ends).
#pragma once

#include "core/picture_format.h"

#include <QByteArray>
#include <QImage>
#include <future>

class FrameStore;
struct RecordingGlobals;

// The picture's bytes in `format` (as captured: BMP). A format that fails to encode
// gives the BMP bytes.
QByteArray encodeRecordedPicture(const QImage& picture, PictureFormat format);

// True when both pictures have the same size and the same pixels.
bool samePixels(const QImage& a, const QImage& b);

enum class StoreOutcome {
    Stored,    // a frame was appended
    Duplicate, // equal to the last stored picture: dropped, its time carried over
    Failed,    // the store could not take it; its time is carried over
    Pending,   // encoding in the background
    Nothing,   // nothing was in flight
};

// Intervals below this encode in the background.
inline constexpr int kBackgroundEncodeBelowMs = 100;

class RecordPipeline {
public:
    RecordPipeline() = default;
    RecordPipeline(const RecordPipeline&) = delete;
    RecordPipeline& operator=(const RecordPipeline&) = delete;
    ~RecordPipeline() { discard(); }

    // Whether dispatch encodes in the background.
    void setBackground(bool background) { background_ = background; }
    bool busy() const { return inFlight_.valid(); }

    // Adds `intervalMs` to the pending delay; a picture with the pixels of the last one
    // is dropped (Duplicate). Otherwise it becomes the next frame with the pending delay,
    // in picture format number `frameFormat` (录制格式框's item; a number no format has
    // stores as captured): stored now, or Pending while it is encoded in the background.
    StoreOutcome dispatch(RecordingGlobals& rec, FrameStore& store, const QImage& picture, int intervalMs,
                          int frameFormat);
    // Stores the picture encoded in the background, once its encoding is done.
    StoreOutcome collect(RecordingGlobals& rec, FrameStore& store);
    // Waits for and drops the picture in flight.
    void discard();

private:
    StoreOutcome storeEncoded(RecordingGlobals& rec, FrameStore& store, const QByteArray& bytes, qint64 delayMs);

    bool background_ = false;
    std::future<QByteArray> inFlight_;
    qint64 inFlightDelay_ = 0;
};
