// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/record_pipeline.h"

#include "core/frame_store.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "recording/recording_state.h"

#include <algorithm>
#include <cstring>
#include <limits>

QByteArray encodeRecordedPicture(const QImage& picture, PictureFormat format)
{
    // Encoding straight from the pixels gives the same bytes as encoding the BMP first and
    // converting it, since the BMP keeps every pixel.
    const PictureFormatEntry& entry = pictureFormatEntry(format);
    if (entry.encode && entry.encode != encodeBmp) {
        QByteArray bytes = entry.encode(picture);
        if (!bytes.isEmpty())
            return bytes;
        qCWarning(lcRecording) << "recorded picture" << picture.size() << "could not be encoded as"
                               << entry.caption << "- stored as BMP";
    }
    return encodeBmp(picture);
}

bool samePixels(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    if (a.cacheKey() == b.cacheKey())
        return true;
    const size_t rowBytes = size_t(a.width()) * size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

StoreOutcome RecordPipeline::dispatch(RecordingGlobals& rec, FrameStore& store, const QImage& picture, int intervalMs,
                                      int frameFormat)
{
    rec.pendingDelayMs += intervalMs;
    if (!rec.lastPicture.isNull() && samePixels(picture, rec.lastPicture))
        return StoreOutcome::Duplicate;
    const qint64 delay = rec.pendingDelayMs;
    rec.pendingDelayMs = 0;
    rec.lastPicture = picture;
    const PictureFormat format = pictureFormatFromNumber(frameFormat).value_or(PictureFormat::asCaptured);
    if (background_) {
        discard();
        inFlight_ = std::async(std::launch::async, [picture, format] { return encodeRecordedPicture(picture, format); });
        inFlightDelay_ = delay;
        return StoreOutcome::Pending;
    }
    return storeEncoded(rec, store, encodeRecordedPicture(picture, format), delay);
}

StoreOutcome RecordPipeline::collect(RecordingGlobals& rec, FrameStore& store)
{
    if (!inFlight_.valid())
        return StoreOutcome::Nothing;
    const QByteArray bytes = inFlight_.get();
    return storeEncoded(rec, store, bytes, inFlightDelay_);
}

void RecordPipeline::discard()
{
    if (inFlight_.valid())
        inFlight_.get();
}

StoreOutcome RecordPipeline::storeEncoded(RecordingGlobals& rec, FrameStore& store, const QByteArray& bytes,
                                          qint64 delayMs)
{
    if (bytes == rec.lastCapture) {
        rec.pendingDelayMs += delayMs;
        return StoreOutcome::Duplicate;
    }
    // Frames added elsewhere while recording give way to the recorded one.
    while (store.count() > rec.frameCounter - 1 && store.count() > 0)
        if (store.deleteFrame(store.count()) == 0)
            break;
    const qint32 delay = qint32(std::clamp<qint64>(delayMs, 1, std::numeric_limits<qint32>::max()));
    if (!store.addFrame(bytes, 0, false, delay)) {
        rec.pendingDelayMs += delayMs;
        // Not stored: the next picture is compared with the last stored one, not this one.
        rec.lastPicture = QImage();
        return StoreOutcome::Failed;
    }
    // Frames deleted elsewhere meanwhile: the number follows the list.
    rec.frameCounter = store.count();
    rec.recordedBytes += double(bytes.size());
    rec.lastCapture = bytes;
    return StoreOutcome::Stored;
}
