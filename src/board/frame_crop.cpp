// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/frame_crop.h"

#include "board/frame_display.h"
#include "codec/picture.h"
#include "core/frame_store.h"
#include "core/picture_format.h"
#include "platform/log.h"

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

std::optional<QByteArray> cropFramePicture(const QByteArray& picture, const Rect& band, Colour background,
                                           int frameFormat)
{
    const Rect r = band.normalised();
    const qint64 w = qint64(r.right) - r.left;
    const qint64 h = qint64(r.bottom) - r.top;
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels)
        return std::nullopt;
    Canvas cut{int(w), int(h)};
    cut.setBackgroundColour(background);
    cut.clear();
    QPoint origin;
    const std::optional<QImage> part = decodePictureArea(picture, QRect(r.left, r.top, int(w), int(h)), origin);
    if (part)
        cut.drawPicture(*part, origin.x() - r.left, origin.y() - r.top, part->width(), part->height());
    else
        qCWarning(lcBoard) << "crop: a frame shows nothing inside the band; it becomes the background";

    const std::optional<PictureFormat> format = pictureFormatFromNumber(frameFormat);
    const PictureFormatEntry& entry = pictureFormatEntry(format.value_or(PictureFormat::bmp));
    const QByteArray bytes = entry.encode ? entry.encode(cut.image()) : encodeBmp(cut.image());
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

bool cropFramesToBand(FrameStore& store, BoardDocument& document, const WorkBoards& canvases, const Rect& band,
                      int frameFormat, int currentFrame)
{
    if (store.count() == 0)
        return true;
    const Colour background = canvases.mainBoard.backgroundColour();
    // Frames are read here in order and cut on workers; a small window of them is in
    // flight, so memory stays bounded whatever the frame count.
    const int workers = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const size_t window = size_t(workers) + 2;
    std::deque<std::pair<int, std::future<std::optional<QByteArray>>>> pending;
    int nextToRead = 1;
    bool readFailed = false;
    const auto fill = [&] {
        while (!readFailed && pending.size() < window && nextToRead <= store.count()) {
            const int n = nextToRead++;
            if (store.frame(n).unreadable)
                continue;
            std::optional<QByteArray> bytes = store.readFramePicture(n);
            if (!bytes) {
                readFailed = true;
                return;
            }
            pending.emplace_back(
                n, std::async(std::launch::async, [picture = std::move(*bytes), band, background, frameFormat] {
                    return cropFramePicture(picture, band, background, frameFormat);
                }));
        }
    };
    const bool stored = store.rewriteAllFrames([&](int n) -> std::optional<QByteArray> {
        fill();
        if (pending.empty() || pending.front().first != n)
            return std::nullopt; // its read failed
        std::optional<QByteArray> bytes = pending.front().second.get();
        pending.pop_front();
        fill();
        return bytes;
    });
    pending.clear(); // waits for any worker still running after a failure

    if (!document.shapeList.isEmpty() && isFrameBackground(document.shapeList.at(1)) && currentFrame >= 1
        && currentFrame <= store.count())
        setFrameBackgroundShape(store, document, currentFrame);
    return stored;
}
