// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/space_reclaimer.h"

#include "platform/log.h"

#include <algorithm>
#include <thread>

namespace {

bool overlap(qint64 aPos, qint64 aCount, qint64 bPos, qint64 bCount)
{
    return aPos < bPos + bCount && bPos < aPos + aCount;
}

} // namespace

SpaceReclaimer::~SpaceReclaimer()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.wait();
}

void SpaceReclaimer::fileChanged()
{
    std::shared_ptr<ByteFile> next;
    if (worker_.valid() && storeFile_.isOpen()) {
        next = std::make_shared<ByteFile>(storeFile_.duplicate());
        if (!next->isOpen()) {
            qCWarning(lcCore) << "frame store: space goes back on the window's thread:" << next->errorText();
            next.reset();
        }
    }
    const std::lock_guard lock(mutex_);
    ranges_.clear();
    cutTo_.reset();
    ++generation_;
    workerFile_ = std::move(next);
}

void SpaceReclaimer::setInBackground(bool background)
{
    if (background == worker_.valid())
        return;
    if (!background) {
        reclaimNow();
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.wait();
        worker_ = {};
        const std::lock_guard lock(mutex_);
        stop_ = false;
        workerFile_.reset();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (storeFile_.isOpen()) {
            workerFile_ = std::make_shared<ByteFile>(storeFile_.duplicate());
            if (!workerFile_->isOpen()) {
                qCWarning(lcCore) << "frame store: space goes back on the window's thread:" << workerFile_->errorText();
                workerFile_.reset();
            }
        }
    }
    worker_ = runDedicated("space back", [this] { run(); });
}

std::optional<qint64> SpaceReclaimer::place(qint64 count)
{
    std::unique_lock lock(mutex_);
    // While the end is being cut off, a block can go only below the cut: one that would
    // reach past it waits for the cut (the bytes there are holes already, so it is quick).
    idle_.wait(lock, [&] {
        return !cutting_ || cuttingGeneration_ != generation_ || (cutTo_ && *cutTo_ + count <= *cutting_);
    });
    const std::optional<qint64> length = storeFile_.length();
    if (!length)
        return std::nullopt;
    if (!cutTo_ || *cutTo_ >= *length) {
        cutTo_.reset();
        return *length;
    }
    const qint64 at = *cutTo_;
    if (working_ && workingGeneration_ == generation_ && overlap(working_->pos, working_->count, at, count)) {
        // The piece of the unused end being given back is in the way: the block goes after
        // the end, and the unused end becomes a stretch to punch like a deleted block's.
        ranges_.push_back(Range{at, *length - at});
        cutTo_.reset();
        wake_.notify_all();
        return *length;
    }
    if (at + count >= *length)
        cutTo_.reset();
    else
        cutTo_ = at + count;
    return at;
}

void SpaceReclaimer::unplace(qint64 at)
{
    {
        const std::lock_guard lock(mutex_);
        if (!cutTo_ || *cutTo_ > at)
            cutTo_ = at;
    }
    reclaim();
}

void SpaceReclaimer::release(qint64 pos, qint64 count)
{
    if (count <= 0)
        return;
    const std::lock_guard lock(mutex_);
    ranges_.push_back(Range{pos, count});
}

void SpaceReclaimer::cutFrom(qint64 usedEnd)
{
    const std::lock_guard lock(mutex_);
    const std::optional<qint64> end = cutTo_ ? cutTo_ : storeFile_.length();
    if (!end || usedEnd >= *end)
        return;
    cutTo_ = usedEnd;
    // What lies past the cut goes with it: only holes before it are punched.
    std::vector<Range> kept;
    for (Range r : ranges_) {
        if (r.pos >= usedEnd)
            continue;
        r.count = std::min(r.count, usedEnd - r.pos);
        kept.push_back(r);
    }
    ranges_ = std::move(kept);
}

void SpaceReclaimer::reclaim()
{
    std::unique_lock lock(mutex_);
    if (background()) {
        if (hasWork())
            wake_.notify_all();
        return;
    }
    while (hasWork())
        step(storeFile_, lock);
}

void SpaceReclaimer::reclaimNow()
{
    std::unique_lock lock(mutex_);
    if (!background()) {
        while (hasWork())
            step(storeFile_, lock);
        return;
    }
    wake_.notify_all();
    idle_.wait(lock, [this] { return (!hasWork() && !working_ && !cutting_) || !background(); });
    while (hasWork())
        step(storeFile_, lock);
}

bool SpaceReclaimer::pending()
{
    const std::lock_guard lock(mutex_);
    return hasWork() || working_ || cutting_;
}

void SpaceReclaimer::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (hasWork() && workerFile_); });
        if (stop_)
            return;
        // The file may be replaced while a piece is punched: this one stays open meanwhile.
        const std::shared_ptr<ByteFile> file = workerFile_;
        step(*file, lock);
        idle_.notify_all();
    }
}

void SpaceReclaimer::step(ByteFile& file, std::unique_lock<std::mutex>& lock)
{
    const quint64 generation = generation_;
    Range piece;
    bool end = false;
    if (!ranges_.empty()) {
        Range& r = ranges_.back();
        piece.count = std::min(r.count, piece_);
        piece.pos = r.pos + r.count - piece.count;
        r.count -= piece.count;
        if (r.count <= 0)
            ranges_.pop_back();
    } else {
        const std::optional<qint64> length = file.length();
        if (!length || *length <= *cutTo_) {
            cutTo_.reset();
            return;
        }
        // The last piece of the unused end: its space first, then the (now quick) cut.
        piece.pos = std::max(*cutTo_, *length - piece_);
        piece.count = *length - piece.pos;
        end = true;
    }
    working_ = piece;
    workingGeneration_ = generation;
    const std::chrono::microseconds pause = pause_;
    lock.unlock();
    if (pause.count() > 0)
        std::this_thread::sleep_for(pause);
    const bool punched = file.punchHole(piece.pos, piece.count);
    lock.lock();
    working_.reset();
    if (!punched)
        warnOnce(QStringLiteral("unused space not given back"), file);
    if (!end || generation != generation_ || !cutTo_)
        return; // a block went after the end meanwhile, or the file is another one
    const std::optional<qint64> length = file.length();
    const qint64 to = std::max(*cutTo_, piece.pos);
    if (!length || to >= *length)
        return;
    // Without the lock: even a quick cut can wait on the file system's journal. Blocks are
    // placed below the cut meanwhile, or wait for it.
    cutting_ = to;
    cuttingGeneration_ = generation;
    const std::chrono::microseconds cutPause = pause_;
    lock.unlock();
    if (cutPause.count() > 0)
        std::this_thread::sleep_for(cutPause);
    const bool cut = file.truncate(to);
    lock.lock();
    cutting_.reset();
    idle_.notify_all();
    if (!cut) {
        warnOnce(QStringLiteral("unused end not cut off"), file);
        if (generation == generation_)
            cutTo_.reset(); // the bytes stay unused on the disk until the store is emptied
    }
}

void SpaceReclaimer::warnOnce(const QString& what, const ByteFile& file)
{
    if (warned_)
        return;
    warned_ = true;
    qCWarning(lcCore).noquote() << "frame store:" << what << file.errorText();
}
