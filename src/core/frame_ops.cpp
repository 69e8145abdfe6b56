// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_ops.h"

#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "platform/digest.h"
#include "platform/text_number.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <limits>

namespace {

constexpr qint32 kMaxDelay = std::numeric_limits<qint32>::max();

// A row whose frame exists (rows can outlive their frames during a recording).
bool liveRow(const FrameDocument& frames, int row)
{
    return row >= 0 && row < frames.frameStore.count();
}

std::vector<int> liveSelectedRows(const FrameDocument& frames, const FrameListView& view)
{
    std::vector<int> rows = view.selectedRows();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int row) { return !liveRow(frames, row); }), rows.end());
    return rows;
}

void swapFrames(FrameStore& store, int a, int b)
{
    std::swap(store.changeFrame(a), store.changeFrame(b));
}

void info(CoreServices& services, const QString& text, const QString& title = QString())
{
    services.prompts->message(text, title, PromptIcon::Information);
}

} // namespace

// The frame number an insert gives the new frame: the current row's. Asks for a row
// when there is none; nothing for a row left from before a recording.
static std::optional<int> insertPosition(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    const int row = view.currentRow();
    if (row < 0) {
        info(services, QStringLiteral("请在帧列表框选择插入位置"));
        return std::nullopt;
    }
    if (!liveRow(frames, row))
        return std::nullopt;
    return row + 1;
}

void appendBoardAsFrame(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    if (framesBusyFor(services))
        return;
    frames.frameStore.addFrame(view.boardPicture(), 0, true);
}

void insertBoardAsFrame(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    if (framesBusyFor(services))
        return;
    if (const std::optional<int> at = insertPosition(services, frames, view))
        frames.frameStore.addFrame(view.boardPicture(), *at, true);
}

void replaceCurrentFrame(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    if (framesBusyFor(services))
        return;
    if (view.currentRow() < 0) {
        info(services, QStringLiteral("请选择要修改的帧"));
        return;
    }
    FrameStore& store = frames.frameStore;
    const int n = frames.currentFrame;
    if (n < 1 || n > store.count())
        return;
    const QByteArray picture = view.boardPicture();
    store.changeFrame(n).digest = digestText(picture);
    store.replaceFramePicture(n, picture, pictureFormatNumber(frames.frameFormat));
}

void appendEmptyFrame(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    if (framesBusyFor(services))
        return;
    FrameStore& store = frames.frameStore;
    if (!store.addFrame(QByteArray(), 0, true))
        return;
    view.showFramePicture(store.count());
    view.setCurrentRow(view.rowCount() - 1);
}

void insertEmptyFrame(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    if (framesBusyFor(services))
        return;
    const std::optional<int> at = insertPosition(services, frames, view);
    if (!at || !frames.frameStore.addFrame(QByteArray(), *at, true))
        return;
    view.showFramePicture(*at);
}

namespace {

// Swaps the current frame with its neighbour one place earlier (-1) or later (+1).
void moveCurrentFrame(CoreServices& services, FrameDocument& frames, FrameListView& view, int step)
{
    if (framesBusyFor(services))
        return;
    const int row = view.currentRow();
    if (row < 0) {
        info(services, QStringLiteral("请选择要移动的帧"), QStringLiteral("提示："));
        return;
    }
    if (!liveRow(frames, row))
        return;
    const int n = row + 1;
    const int other = n + step;
    if (other >= 1 && other <= frames.frameStore.count()) {
        swapFrames(frames.frameStore, std::min(n, other), std::max(n, other));
        refreshFrameMarks(frames.frameStore, view, true);
    }
}

} // namespace

void moveFrameUp(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    moveCurrentFrame(services, frames, view, -1);
}

void moveFrameDown(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    moveCurrentFrame(services, frames, view, +1);
}

void reverseSelectedFrames(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    if (framesBusyFor(services))
        return;
    const std::vector<int> rows = liveSelectedRows(frames, view);
    if (rows.size() < 2) {
        services.prompts->message(QStringLiteral("至少选中两帧才能颠倒！"), QString(), PromptIcon::None);
        return;
    }
    const size_t k = rows.size();
    for (size_t i = 0; i < k / 2; ++i)
        swapFrames(frames.frameStore, rows[i] + 1, rows[k - 1 - i] + 1);
    refreshFrameMarks(frames.frameStore, view, true);
}

void appendSelectedFrameCopies(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    if (framesBusyFor(services))
        return;
    const std::vector<int> rows = liveSelectedRows(frames, view);
    if (rows.empty()) {
        services.prompts->message(QStringLiteral("请选择要添加到列表后面的帧！"), QString(), PromptIcon::None);
        return;
    }
    FrameStore& store = frames.frameStore;
    for (const int row : rows) {
        const std::optional<QByteArray> picture = store.readFramePicture(row + 1);
        if (!picture)
            continue;
        const FrameRecord source = store.frame(row + 1);
        if (!store.addFrame(*picture, 0, false, source.delayMs))
            continue;
        // The copy is the same record with a block of its own.
        FrameRecord& copy = store.changeFrame(store.count());
        copy.delayMs = source.delayMs;
        copy.digest = source.digest;
        copy.mark = source.mark;
    }
    refreshFrameMarks(frames.frameStore, view, true);
}

int repeatedCycleLength(const std::vector<qint32>& marks)
{
    const size_t c = marks.size();
    for (size_t i = 1; i <= c; ++i) {
        const size_t pieces = c / i;
        if (pieces < 2)
            return 0;
        bool all = true;
        for (size_t p = 1; p < pieces && all; ++p)
            all = std::equal(marks.begin(), marks.begin() + qsizetype(i), marks.begin() + qsizetype(p * i));
        // The frames after the last whole piece must begin the cycle again.
        if (all)
            all = std::equal(marks.begin() + qsizetype(pieces * i), marks.end(), marks.begin());
        if (all)
            return int(i);
    }
    return 0;
}

void trimRepeatedCycle(CoreServices& services, FrameDocument& frames, FrameListView& view)
{
    if (framesBusyFor(services))
        return;
    FrameStore& store = frames.frameStore;
    if (store.count() == 0) {
        info(services, QStringLiteral("请先录制动画"));
        return;
    }
    const int c = store.count();
    refreshFrameMarks(store, view, false);
    std::vector<qint32> marks;
    marks.reserve(size_t(c));
    for (int i = 1; i <= c; ++i)
        marks.push_back(store.frame(i).mark);
    const int keep = repeatedCycleLength(marks);
    if (keep > 0) {
        std::vector<int> repeats;
        for (int n = c; n > keep; --n)
            repeats.push_back(n);
        store.deleteFrames(std::move(repeats));
    }
    if (store.count() != c)
        rebuildFrameRows(store, view);
    view.setStatusText(QStringLiteral("原帧数：%1 新帧数：%2").arg(c).arg(store.count()));
}

void setSelectedDelays(CoreServices& services, FrameDocument& frames, FrameListView& view, const QString& text)
{
    if (framesBusyFor(services))
        return;
    std::vector<int> rows = liveSelectedRows(frames, view);
    const int shown = view.rowCount();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [shown](int row) { return row >= shown; }), rows.end());
    // The rows show the delay as it is stored ("-5" is stored, and shown, as 0).
    const qint32 delay = delayFromText(text);
    for (const int row : rows)
        frames.frameStore.changeFrame(row + 1).delayMs = delay;
    view.setDelayCells(rows, QString::number(delay));
}

qint32 scaledDelay(qint32 delay, float factor)
{
    const double d = delay;
    const double scaled = std::trunc(std::fabs(d + d * double(factor)));
    if (!(scaled >= 0))
        return 0;
    return qint32(std::min(scaled, double(kMaxDelay)));
}

void applyDelayFactor(CoreServices& services, FrameDocument& frames, FrameListView& view, const QString& factorText)
{
    if (framesBusyFor(services))
        return;
    if (!frames.delayFactorEdited || view.rowCount() < 1) {
        frames.delayFactorEdited = false;
        return;
    }
    frames.delayFactorEdited = false;
    const float x = float(textToReal(factorText));
    // The single-precision factor is compared with the threshold in double precision.
    if (!(std::fabs(double(x)) > 1e-7))
        return;
    FrameStore& store = frames.frameStore;
    const int n = std::min(store.count(), view.rowCount());
    for (int i = 1; i <= n; ++i) {
        const qint32 delay = scaledDelay(delayFromText(view.delayCell(i - 1)), x);
        store.changeFrame(i).delayMs = delay;
        view.setDelayCell(i - 1, QString::number(delay));
    }
}

QString spinFactorText(const QString& text, bool up)
{
    const float value = float(textToReal(text) + (up ? 0.1 : -0.1));
    return QString::number(double(value), 'g', 7);
}
