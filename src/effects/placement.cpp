// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/placement.h"

#include "codec/picture.h"
#include "core/frame_store.h"
#include "core/picture_convert.h"
#include "effects/effects_log.h"
#include "platform/digest.h"

#include <algorithm>
#include <array>

namespace {

struct PlacementEntry {
    PlacementMode mode;
    const char* caption;
};

constexpr std::array<PlacementEntry, 4> kPlacements{{
    {PlacementMode::insertBefore, "选中帧前"},
    {PlacementMode::insertAfter, "选中帧后"},
    {PlacementMode::appendAtEnd, "帧列表后"},
    {PlacementMode::layOver, "附加到选中帧及后面帧"},
}};

const QString kAskInsertPosition = QStringLiteral("请在帧列表选择要插入的位置");
const QString kAskAddPosition = QStringLiteral("请在帧列表选择要添加的位置");

} // namespace

QString placementCaption(PlacementMode mode)
{
    for (const PlacementEntry& e : kPlacements)
        if (e.mode == mode)
            return QString::fromUtf8(e.caption);
    return {};
}

PlacementMode placementModeFromText(const QString& text)
{
    for (const PlacementEntry& e : kPlacements)
        if (text == QString::fromUtf8(e.caption))
            return e.mode;
    return PlacementMode::appendAtEnd;
}

QStringList placementCaptions(std::initializer_list<PlacementMode> modes)
{
    QStringList out;
    for (const PlacementMode mode : modes)
        out << placementCaption(mode);
    return out;
}

Placement resolvePlacement(const QString& comboText, int selectedRow, int rowCount)
{
    Placement p;
    p.mode = placementModeFromText(comboText);
    const bool hasRow = selectedRow >= 0 && selectedRow < rowCount;
    const bool lastRow = hasRow && selectedRow == rowCount - 1;
    switch (p.mode) {
    case PlacementMode::insertBefore:
        if (!hasRow)
            p.refusal = kAskInsertPosition;
        else
            p.nextPosition = selectedRow + 1;
        break;
    case PlacementMode::insertAfter:
        if (!hasRow)
            p.refusal = kAskAddPosition;
        else if (lastRow)
            p.mode = PlacementMode::appendAtEnd;
        else
            p.nextPosition = selectedRow + 2;
        break;
    case PlacementMode::layOver:
        if (!hasRow)
            p.refusal = kAskAddPosition;
        else
            p.targetFrame = selectedRow + 1;
        break;
    case PlacementMode::appendAtEnd:
        break;
    }
    return p;
}

qint64 boardFrameBytes(int width, int height)
{
    const qint64 row = (qint64(std::max(width, 0)) * 3 + 3) / 4 * 4;
    return 54 + row * std::max(height, 0) + 8;
}

LayOverCount::LayOverCount(const FrameStore& store, qint64 frameBytes, qint64 frameLimit, PictureFormat frameFormat)
    : frameBytes_(frameBytes), frameLimit_(frameLimit),
      drawnAsBmp_(frameFormat == PictureFormat::asCaptured || frameFormat == PictureFormat::bmp)
{
    delays_.reserve(size_t(store.count()));
    lengths_.reserve(size_t(store.count()));
    for (const FrameRecord& r : store.frameList()) {
        delays_.push_back(r.delayMs);
        lengths_.push_back(r.length);
    }
}

void LayOverCount::added(qint64 bytes)
{
    ++plan_.framesAdded;
    plan_.bytes += bytes;
    if (plan_.framesAdded > frameLimit_)
        plan_.countCut = true;
}

void LayOverCount::drawOver(int n, std::optional<qint32> delayMs)
{
    if (n < 1 || n > count())
        return;
    if (delayMs)
        delays_[size_t(n - 1)] = *delayMs;
    // The drawn picture takes a new block; the old one's space goes back.
    ++plan_.framesDrawn;
    qint64& length = lengths_[size_t(n - 1)];
    const qint64 drawn = drawnAsBmp_ ? frameBytes_ - 8 : length;
    plan_.bytes += std::max<qint64>(0, drawn - length);
    length = drawn;
}

bool LayOverCount::insertUntouched(int position, qint32 delayMs)
{
    delays_.insert(delays_.begin() + (position - 1), delayMs);
    lengths_.insert(lengths_.begin() + (position - 1), untouched_);
    added(untouched_ + 8);
    return true;
}

bool LayOverCount::appendOverLast(qint32 delayMs)
{
    delays_.push_back(delayMs);
    lengths_.push_back(frameBytes_ - 8);
    added(frameBytes_);
    return true;
}

void LayOverCount::drawLater(int first)
{
    for (int n = std::max(first, 1); n <= count(); ++n)
        drawOver(n, std::nullopt);
}

EffectPlan planLayOver(const FrameStore& store, const Placement& placement, qint64 steps, int stepMs,
                       bool overlaySetsDelay, qint64 frameBytes, qint64 frameLimit, PictureFormat frameFormat)
{
    LayOverCount counted(store, frameBytes, frameLimit, frameFormat);
    LayOverState state;
    state.targetFrame = placement.targetFrame;
    state.stepMs = stepMs;
    state.overlaySetsDelay = overlaySetsDelay;
    for (qint64 k = 0; k < steps && !counted.stopping(); ++k)
        layOverWalk(state, counted);
    return counted.plan();
}

EffectPlan planNewFrames(qint64 frames, qint64 frameBytes)
{
    EffectPlan plan;
    plan.framesAdded = std::max<qint64>(frames, 0);
    plan.bytes = plan.framesAdded * frameBytes;
    return plan;
}

FramePlacer::FramePlacer(FrameStore& store, int frameFormat, const Placement& placement, Canvas& workBoard, int stepMs,
                         bool overlaySetsDelay, FrameChanges* changes)
    : store_(store), writer_(store.blockWriter()), frameFormat_(frameFormat), placement_(placement), board_(workBoard),
      changes_(changes ? changes : &direct_)
{
    state_.targetFrame = placement.targetFrame;
    state_.stepMs = stepMs;
    state_.overlaySetsDelay = overlaySetsDelay;
    if (layingOver() && store_.count() > 0)
        untouchedLast_ = store_.readFramePicture(store_.count());
}

FramePlacer::~FramePlacer() = default;

void FramePlacer::frameDone()
{
    if (hook_ && !stopped_ && !hook_())
        stopped_ = true;
}

void DirectFrameChanges::failed(const QString& reason)
{
    qCWarning(lcEffects) << "effect frame not written:" << reason;
}

std::optional<qint64> FramePlacer::writeBlock(const QByteArray& picture, const QString& failure)
{
    const std::optional<qint64> offset = writer_->write(picture);
    if (!offset)
        changes_->failed(failure.arg(writer_->errorText()));
    return offset;
}

bool FramePlacer::addFrame(const QByteArray& picture, int position, qint32 delayMs)
{
    // The digest and the write here, where the run works, not where the store is changed.
    const QString digest = digestText(picture);
    const std::optional<qint64> offset = writeBlock(picture, QStringLiteral("写入帧文件失败：%1"));
    if (!offset)
        return false;
    return changes_->apply(
        [&] { return store_.addWrittenFrame(*offset, picture.size(), store_.delayFor(delayMs), digest, position); },
        std::max(position, 0));
}

void FramePlacer::placeNewFrame(const QByteArray& picture, int delayMs)
{
    if (stopped())
        return;
    const int position = placement_.nextPosition;
    if (!addFrame(picture, position, delayMs))
        return;
    state_.lastEffectFrame = position > 0 ? position : store_.count();
    if (placement_.nextPosition > 0)
        ++placement_.nextPosition;
    frameDone();
}

QByteArray FramePlacer::overlaid(const std::optional<QByteArray>& picture, const StepContent& content)
{
    // A copy of the board's state: the background picture of 主画板 is not drawn here.
    board_.clearBackgroundPicture();
    board_.clear();
    const std::optional<QImage> image = picture ? decodePicture(*picture) : std::nullopt;
    if (image)
        board_.drawPicture(*image, 0, 0, image->width(), image->height());
    else
        qCWarning(lcEffects) << "a frame picture could not be read; the step is drawn on the bare board";
    if (content)
        content(board_);
    return encodeBmp(board_.image());
}

void FramePlacer::overlayFrame(int n, const StepContent& content, std::optional<qint32> delayMs)
{
    if (stopped() || n < 1 || n > store_.count())
        return;
    const QByteArray bytes = overlaid(store_.readFramePicture(n), content);
    if (stopped())
        return; // the drawing was cut short
    // The digest is the drawn picture's; the store keeps it in the frames' format.
    const QString digest = digestText(bytes);
    QByteArray stored = bytes;
    if (frameFormat_ != 0)
        convertPictureFormat(stored, frameFormat_, stored);
    const std::optional<qint64> offset = writeBlock(stored, QStringLiteral("修改帧失败：%1"));
    if (!offset)
        return;
    const bool changed = changes_->apply(
        [&] {
            if (!store_.replaceWithWrittenBlock(n, *offset, stored.size()))
                return false;
            FrameRecord& record = store_.changeFrame(n);
            if (delayMs)
                record.delayMs = *delayMs;
            record.digest = digest;
            return true;
        },
        n);
    if (changed)
        frameDone();
}

int FramePlacer::count() const
{
    return store_.count();
}

qint64 FramePlacer::delay(int n) const
{
    return store_.frame(n).delayMs;
}

void FramePlacer::setDelay(int n, qint32 delayMs)
{
    changes_->apply(
        [&] {
            store_.changeFrame(n).delayMs = delayMs;
            return true;
        },
        n);
}

void FramePlacer::keepUntouched(int n)
{
    untouched_ = store_.readFramePicture(n);
}

void FramePlacer::drawOver(int n, std::optional<qint32> delayMs)
{
    overlayFrame(n, content_, delayMs);
}

bool FramePlacer::insertUntouched(int position, qint32 delayMs)
{
    if (!untouched_ || !addFrame(*untouched_, position, delayMs))
        return false;
    frameDone();
    return true;
}

bool FramePlacer::appendOverLast(qint32 delayMs)
{
    const std::optional<QByteArray> base = untouchedLast_ ? untouchedLast_ : store_.readFramePicture(store_.count());
    const QByteArray bytes = overlaid(base, content_);
    if (stopped() || !addFrame(bytes, 0, delayMs))
        return false;
    frameDone();
    return true;
}

void FramePlacer::layOverStep(const StepContent& content)
{
    if (stopped())
        return;
    content_ = content;
    layOverWalk(state_, *this);
}

namespace {

void endReached(LayOverState& state, LayOverFrames& frames, qint64 covered)
{
    const int count = frames.count();
    state.targetFrame = count;
    state.pastEnd = true;
    // A last frame of no length would never fill the step: it counts as one step long.
    const qint64 lastDelay = frames.delay(count) > 0 ? frames.delay(count) : state.stepMs;
    if (covered == 0)
        covered = lastDelay;
    while (covered < state.stepMs && !frames.stopping()) {
        covered += lastDelay;
        if (!frames.appendOverLast(qint32(lastDelay)))
            break;
        state.lastEffectFrame = frames.count();
    }
}

} // namespace

void layOverWalk(LayOverState& state, LayOverFrames& frames)
{
    const qint32 h = state.stepMs;
    if (h <= 0 || frames.count() == 0 || frames.stopping())
        return;
    if (state.pastEnd) {
        if (frames.appendOverLast(h))
            state.lastEffectFrame = frames.count();
        return;
    }
    int& target = state.targetFrame;
    if (target < 1 || target > frames.count())
        return endReached(state, frames, 0);
    frames.keepUntouched(target);
    state.lastEffectFrame = target;
    const std::optional<qint32> drawnDelay = state.overlaySetsDelay ? std::optional<qint32>(h) : std::nullopt;
    frames.drawOver(target, drawnDelay);
    const qint64 d = frames.delay(target);
    const int count = frames.count();

    if (target < count) {
        // A frame longer than the step is split: copies of its untouched picture follow it,
        // one per further step it lasts.
        qint64 covered = h;
        int n = target;
        int copies = 0;
        while (covered < d && !frames.stopping()) {
            covered += h;
            ++n;
            if (frames.insertUntouched(n, h))
                ++copies;
        }
        if (copies > 0) {
            frames.setDelay(target, h);
            ++target;
            return;
        }
        // A frame no longer than the step: the step also covers the frames after it.
        covered = 0;
        for (int j = target; j <= count && !frames.stopping(); ++j) {
            covered += frames.delay(j);
            target = j + 1;
            if (covered >= h)
                break;
            if (j + 1 <= count) {
                state.lastEffectFrame = j + 1;
                frames.drawOver(j + 1, drawnDelay);
            }
        }
        if (target <= count || frames.stopping())
            return;
        return endReached(state, frames, covered);
    }

    // The last frame: split at the end, each copy built on its picture as it was.
    qint64 covered = h;
    int copies = 0;
    while (covered < d && !frames.stopping()) {
        covered += h;
        if (!frames.appendOverLast(h)) // the copies wait for the steps that follow
            break;
        ++copies;
    }
    if (copies > 0 || frames.delay(target) < h)
        frames.setDelay(target, h);
    ++target;
    if (copies > 0 || frames.stopping())
        return;
    endReached(state, frames, covered);
}
