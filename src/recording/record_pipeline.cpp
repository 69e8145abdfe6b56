// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/record_pipeline.h"

#include "codec/picture.h"
#include "platform/digest.h"
#include "platform/log.h"

#include <algorithm>
#include <cstring>

namespace {

// Pictures in flight may hold this much memory at most (two per processor core when
// they are small).
constexpr qint64 kInFlightBytes = qint64(512) << 20;
constexpr int kMostInFlight = 64;

} // namespace

QByteArray encodeRecordedPicture(const QImage& picture, PictureFormat format)
{
    // Encoding straight from the pixels gives the same bytes as encoding the BMP first and
    // converting it, since the BMP keeps every pixel.
    const PictureFormatEntry& entry = pictureFormatEntry(format);
    if (entry.encode && entry.encode != encodeBmp) {
        QByteArray bytes = entry.encode(picture);
        if (!bytes.isEmpty())
            return bytes;
        qCWarning(lcRecording) << "recorded picture" << picture.size() << "could not be encoded as" << entry.caption
                               << "- stored as BMP";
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

QImage placeInFrame(const QImage& picture, const FramePlacement& placement)
{
    QImage frame(placement.size, QImage::Format_RGB32);
    if (frame.isNull())
        return frame;
    frame.fill(placement.background);
    const QRect part = QRect(placement.at, picture.size()) & frame.rect();
    if (part.isEmpty())
        return frame;
    const QImage source =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const QPoint from = part.topLeft() - placement.at;
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(frame.scanLine(part.top() + y) + qsizetype(part.left()) * 4,
                    source.constScanLine(from.y() + y) + qsizetype(from.x()) * 4, size_t(part.width()) * 4);
    return frame;
}

QImage drawCursorOver(const QImage& picture, const CursorOverlay& overlay)
{
    Canvas board(overlay.boardSize.width(), overlay.boardSize.height());
    board.setBackgroundColour(overlay.background);
    board.setBackgroundPicture(picture);
    board.clear();
    board.drawPicture(overlay.cursor, overlay.at.x(), overlay.at.y(), overlay.cursor.width(), overlay.cursor.height());
    return board.image();
}

void StoredFrames::reset()
{
    pendingDelayMs_ = 0;
    lastBytes_.clear();
    lastDigest_.clear();
    recordedBytes_ = 0;
}

bool StoredFrames::sameAsLast(const RecordedPicture& picture) const
{
    return picture.digest == lastDigest_ && picture.bytes == lastBytes_;
}

void StoredFrames::stored(RecordedPicture&& picture)
{
    pendingDelayMs_ = 0;
    recordedBytes_ += double(picture.bytes.size());
    lastBytes_ = std::move(picture.bytes);
    lastDigest_ = std::move(picture.digest);
}

RecordPipeline::RecordPipeline(int workers)
{
    if (workers <= 0)
        workers = std::max(1, poolWorkers() - 1);
    workers_ = workers;
    capacity_ = 2 * workers + 2;
}

RecordPipeline::~RecordPipeline()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Each ends after the capture it is on; one the pool has not started ends at once.
    for (const Task<void>& t : tasks_)
        t.wait();
}

void RecordPipeline::setResultNotifier(std::function<void()> notify)
{
    const std::lock_guard lock(notifyMutex_);
    notify_ = std::move(notify);
}

void RecordPipeline::restart(QSize pictureSize)
{
    discard();
    stored_.reset();
    const std::lock_guard lock(mutex_);
    const qint64 pictureBytes = std::max<qint64>(1, qint64(pictureSize.width()) * pictureSize.height() * 4);
    const qint64 byMemory = kInFlightBytes / pictureBytes;
    capacity_ = int(std::clamp<qint64>(std::min<qint64>(2 * workerCount() + 2, byMemory), 2, kMostInFlight));
}

int RecordPipeline::capacity() const
{
    const std::lock_guard lock(mutex_);
    return capacity_;
}

int RecordPipeline::inFlight() const
{
    const std::lock_guard lock(mutex_);
    return int(slots_.size());
}

void RecordPipeline::submit(CaptureJob job)
{
    auto slot = std::make_shared<Slot>();
    std::unique_lock lock(mutex_);
    finished_.wait(lock,
                   [this] { return int(slots_.size()) < capacity_ || (!slots_.empty() && slots_.front()->done); });
    // Full, with the oldest done: the caller did not take it, so nothing is lost by
    // keeping the bound a little loose here.
    slot->previous = lastPicture_;
    slot->previousPlacement = lastPlacement_;
    slot->previousCursor = lastCursor_;
    slot->hasPrevious = hasLast_;
    lastPicture_ = job.picture;
    lastPlacement_ = job.placement;
    lastCursor_ = job.cursor;
    hasLast_ = true;
    slot->job = std::move(job);
    slots_.push_back(std::move(slot));
    const int more = moreWorkers(1);
    lock.unlock();
    startWorkers(more);
}

int RecordPipeline::moreWorkers(int wanted)
{
    if (stopping_ || held_)
        return 0;
    const int more = std::clamp(workers_ - working_, 0, wanted);
    working_ += more;
    return more;
}

void RecordPipeline::startWorkers(int count)
{
    if (count <= 0)
        return;
    std::erase_if(tasks_, [](const Task<void>& t) { return t.ready(); });
    for (int i = 0; i < count; ++i)
        tasks_.push_back(runTask([this] { work(); }));
}

std::optional<RecordedPicture> RecordPipeline::takeNext(bool wait)
{
    std::unique_lock lock(mutex_);
    if (slots_.empty())
        return std::nullopt;
    if (!slots_.front()->done) {
        if (!wait)
            return std::nullopt;
        finished_.wait(lock, [this] { return slots_.front()->done; });
    }
    const std::shared_ptr<Slot> slot = std::move(slots_.front());
    slots_.pop_front();
    lock.unlock();
    finished_.notify_all(); // room for a waiting submit
    return std::move(slot->result);
}

void RecordPipeline::discard()
{
    std::unique_lock lock(mutex_);
    // Those not started are dropped at once; those under way are waited for.
    std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) { return !s->started; });
    finished_.wait(lock,
                   [this] { return std::all_of(slots_.begin(), slots_.end(), [](const auto& s) { return s->done; }); });
    slots_.clear();
    lastPicture_ = QImage();
    lastPlacement_.reset();
    lastCursor_.reset();
    hasLast_ = false;
}

void RecordPipeline::waitAll()
{
    std::unique_lock lock(mutex_);
    finished_.wait(lock,
                   [this] { return std::all_of(slots_.begin(), slots_.end(), [](const auto& s) { return s->done; }); });
}

void RecordPipeline::holdWorkers(bool hold)
{
    int more = 0;
    {
        const std::lock_guard lock(mutex_);
        held_ = hold;
        if (!hold)
            more = moreWorkers(
                int(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s->started; })));
    }
    startWorkers(more);
}

void RecordPipeline::work()
{
    for (;;) {
        std::shared_ptr<Slot> slot;
        {
            const std::lock_guard lock(mutex_);
            const auto next = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s->started; });
            if (stopping_ || held_ || next == slots_.end()) {
                // Ends here, under the lock: a capture submitted from now on starts another.
                --working_;
                return;
            }
            slot = *next;
            slot->started = true;
        }
        RecordedPicture result = make(*slot);
        {
            const std::lock_guard lock(mutex_);
            slot->result = std::move(result);
            slot->done = true;
            // The pictures are no longer needed: their memory goes back at once.
            slot->job.picture = QImage();
            slot->previous = QImage();
        }
        finished_.notify_all();
        const std::lock_guard lock(notifyMutex_);
        if (notify_)
            notify_();
    }
}

RecordedPicture RecordPipeline::make(const Slot& slot)
{
    RecordedPicture out;
    out.elapsedMs = slot.job.elapsedMs;
    if (slot.hasPrevious && slot.previousPlacement == slot.job.placement && slot.previousCursor == slot.job.cursor
        && samePixels(slot.job.picture, slot.previous)) {
        out.duplicate = true;
        return out;
    }
    QImage picture = slot.job.placement ? placeInFrame(slot.job.picture, *slot.job.placement) : slot.job.picture;
    if (slot.job.cursor)
        picture = drawCursorOver(picture, *slot.job.cursor);
    const PictureFormat format = pictureFormatFromNumber(slot.job.frameFormat).value_or(PictureFormat::asCaptured);
    out.bytes = encodeRecordedPicture(picture, format);
    out.digest = digestText(out.bytes);
    return out;
}
