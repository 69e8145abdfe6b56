// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/placement.h"

#include "core/frame_store.h"
#include "effects/effects_log.h"
#include "platform/digest.h"
#include "platform/picture.h"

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

FramePlacer::FramePlacer(FrameStore& store, int frameFormat, const Placement& placement, Canvas& workBoard,
                         int stepMs, bool overlaySetsDelay)
    : store_(store), frameFormat_(frameFormat), placement_(placement), board_(workBoard)
{
    state_.targetFrame = placement.targetFrame;
    state_.stepMs = stepMs;
    state_.overlaySetsDelay = overlaySetsDelay;
    if (layingOver() && store_.count() > 0)
        untouchedLast_ = store_.readFramePicture(store_.count());
}

void FramePlacer::placeNewFrame(const QByteArray& picture, int delayMs)
{
    const int position = placement_.nextPosition;
    if (!store_.addFrame(picture, position, false, delayMs))
        return;
    state_.lastEffectFrame = position > 0 ? position : store_.count();
    if (placement_.nextPosition > 0)
        ++placement_.nextPosition;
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
    return board_.toBmp();
}

void FramePlacer::overlayFrame(int n, const StepContent& content, std::optional<qint32> delayMs)
{
    if (n < 1 || n > store_.count())
        return;
    const QByteArray bytes = overlaid(store_.readFramePicture(n), content);
    FrameRecord& record = store_.frame(n);
    if (delayMs)
        record.delayMs = *delayMs;
    record.digest = digestText(bytes);
    store_.replaceFramePicture(n, bytes, frameFormat_);
}

void FramePlacer::appendOverLastPicture(const StepContent& content, qint32 delayMs)
{
    const std::optional<QByteArray> base = untouchedLast_ ? untouchedLast_ : store_.readFramePicture(store_.count());
    if (store_.addFrame(overlaid(base, content), 0, false, delayMs))
        state_.lastEffectFrame = store_.count();
}

void FramePlacer::layOverStep(const StepContent& content)
{
    const qint32 h = state_.stepMs;
    if (h <= 0 || store_.count() == 0)
        return;
    if (state_.pastEnd) {
        appendOverLastPicture(content, h);
        return;
    }
    int& target = state_.targetFrame;
    if (target < 1 || target > store_.count())
        return endReached(content, 0);
    const std::optional<QByteArray> untouched = store_.readFramePicture(target);
    state_.lastEffectFrame = target;
    overlayFrame(target, content, state_.overlaySetsDelay ? std::optional<qint32>(h) : std::nullopt);
    const qint64 d = store_.frame(target).delayMs;
    const int count = store_.count();

    if (target < count) {
        // A frame longer than the step is split: copies of its untouched picture follow it,
        // one per further step it lasts.
        qint64 covered = h;
        int n = target;
        int copies = 0;
        while (covered < d) {
            covered += h;
            ++n;
            if (untouched && store_.addFrame(*untouched, n, false, h))
                ++copies;
        }
        if (copies > 0) {
            store_.frame(target).delayMs = h;
            ++target;
            return;
        }
        // A frame no longer than the step: the step also covers the frames after it.
        covered = 0;
        for (int j = target; j <= count; ++j) {
            covered += store_.frame(j).delayMs;
            target = j + 1;
            if (covered >= h)
                break;
            if (j + 1 <= count) {
                state_.lastEffectFrame = j + 1;
                overlayFrame(j + 1, content, state_.overlaySetsDelay ? std::optional<qint32>(h) : std::nullopt);
            }
        }
        if (target <= count)
            return;
        return endReached(content, covered);
    }

    // The last frame: split at the end, each copy built on its picture as it was.
    qint64 covered = h;
    int copies = 0;
    while (covered < d) {
        covered += h;
        const int before = store_.count();
        const int lastEffect = state_.lastEffectFrame;
        appendOverLastPicture(content, h);
        state_.lastEffectFrame = lastEffect; // the copies wait for the steps that follow
        if (store_.count() == before)
            break;
        ++copies;
    }
    FrameRecord& record = store_.frame(target);
    if (copies > 0 || record.delayMs < h)
        record.delayMs = h;
    ++target;
    if (copies > 0)
        return;
    endReached(content, covered);
}

void FramePlacer::endReached(const StepContent& content, qint64 covered)
{
    const int count = store_.count();
    state_.targetFrame = count;
    state_.pastEnd = true;
    // A last frame of no length would never fill the step: it counts as one step long.
    const qint32 lastDelay = store_.frame(count).delayMs > 0 ? store_.frame(count).delayMs : state_.stepMs;
    if (covered == 0)
        covered = lastDelay;
    while (covered < state_.stepMs) {
        covered += lastDelay;
        const int before = store_.count();
        appendOverLastPicture(content, lastDelay);
        if (store_.count() == before)
            break;
    }
}
