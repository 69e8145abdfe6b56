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

// Commands that change the frames do nothing while a job runs; the status bar says why.
bool framesBusy(CoreGlobals& core)
{
    return framesBusyFor(core);
}

// A row whose frame exists (rows can outlive their frames during a recording).
bool liveRow(const CoreGlobals& core, int row)
{
    return row >= 0 && row < core.frameStore.count();
}

std::vector<int> liveSelectedRows(const CoreGlobals& core, const FrameListView& view)
{
    std::vector<int> rows = view.selectedRows();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int row) { return !liveRow(core, row); }), rows.end());
    return rows;
}

void swapFrames(FrameStore& store, int a, int b)
{
    std::swap(store.frame(a), store.frame(b));
}

void info(CoreGlobals& core, const QString& text, const QString& title = QString())
{
    core.prompts->message(text, title, PromptIcon::Information);
}

} // namespace

// The frame number an insert gives the new frame: the current row's. Asks for a row
// when there is none; nothing for a row left from before a recording.
static std::optional<int> insertPosition(CoreGlobals& core, FrameListView& view)
{
    const int row = view.currentRow();
    if (row < 0) {
        info(core, QStringLiteral("请在帧列表框选择插入位置"));
        return std::nullopt;
    }
    if (!liveRow(core, row))
        return std::nullopt;
    return row + 1;
}

void appendBoardAsFrame(CoreGlobals& core, FrameListView& view)
{
    if (framesBusy(core))
        return;
    core.frameStore.addFrame(view.boardPicture(), 0, true);
}

void insertBoardAsFrame(CoreGlobals& core, FrameListView& view)
{
    if (framesBusy(core))
        return;
    if (const std::optional<int> at = insertPosition(core, view))
        core.frameStore.addFrame(view.boardPicture(), *at, true);
}

void replaceCurrentFrame(CoreGlobals& core, FrameListView& view)
{
    if (framesBusy(core))
        return;
    if (view.currentRow() < 0) {
        info(core, QStringLiteral("请选择要修改的帧"));
        return;
    }
    FrameStore& store = core.frameStore;
    const int n = core.currentFrame;
    if (n < 1 || n > store.count())
        return;
    const QByteArray picture = view.boardPicture();
    store.frame(n).digest = digestText(picture);
    store.replaceFramePicture(n, picture, pictureFormatNumber(core.frameFormat));
}

void appendEmptyFrame(CoreGlobals& core, FrameListView& view)
{
    if (framesBusy(core))
        return;
    FrameStore& store = core.frameStore;
    if (!store.addFrame(QByteArray(), 0, true))
        return;
    view.showFramePicture(store.count());
    view.setCurrentRow(view.rowCount() - 1);
}

void insertEmptyFrame(CoreGlobals& core, FrameListView& view)
{
    if (framesBusy(core))
        return;
    const std::optional<int> at = insertPosition(core, view);
    if (!at || !core.frameStore.addFrame(QByteArray(), *at, true))
        return;
    view.showFramePicture(*at);
}

namespace {

// Swaps the current frame with its neighbour one place earlier (-1) or later (+1).
void moveCurrentFrame(CoreGlobals& core, FrameListView& view, int step)
{
    if (framesBusy(core))
        return;
    const int row = view.currentRow();
    if (row < 0) {
        info(core, QStringLiteral("请选择要移动的帧"), QStringLiteral("提示："));
        return;
    }
    if (!liveRow(core, row))
        return;
    const int n = row + 1;
    const int other = n + step;
    if (other >= 1 && other <= core.frameStore.count()) {
        swapFrames(core.frameStore, std::min(n, other), std::max(n, other));
        refreshFrameMarks(core.frameStore, view, true);
    }
}

} // namespace

void moveFrameUp(CoreGlobals& core, FrameListView& view)
{
    moveCurrentFrame(core, view, -1);
}

void moveFrameDown(CoreGlobals& core, FrameListView& view)
{
    moveCurrentFrame(core, view, +1);
}

void reverseSelectedFrames(CoreGlobals& core, FrameListView& view)
{
    if (framesBusy(core))
        return;
    const std::vector<int> rows = liveSelectedRows(core, view);
    if (rows.size() < 2) {
        core.prompts->message(QStringLiteral("至少选中两帧才能颠倒！"), QString(), PromptIcon::None);
        return;
    }
    const size_t k = rows.size();
    for (size_t i = 0; i < k / 2; ++i)
        swapFrames(core.frameStore, rows[i] + 1, rows[k - 1 - i] + 1);
    refreshFrameMarks(core.frameStore, view, true);
}

void appendSelectedFrameCopies(CoreGlobals& core, FrameListView& view)
{
    if (framesBusy(core))
        return;
    const std::vector<int> rows = liveSelectedRows(core, view);
    if (rows.empty()) {
        core.prompts->message(QStringLiteral("请选择要添加到列表后面的帧！"), QString(), PromptIcon::None);
        return;
    }
    FrameStore& store = core.frameStore;
    for (const int row : rows) {
        const std::optional<QByteArray> picture = store.readFramePicture(row + 1);
        if (!picture)
            continue;
        const FrameRecord source = store.frame(row + 1);
        if (!store.addFrame(*picture, 0, false, source.delayMs))
            continue;
        // The copy is the same record with a block of its own.
        FrameRecord& copy = store.frame(store.count());
        copy.delayMs = source.delayMs;
        copy.digest = source.digest;
        copy.mark = source.mark;
    }
    refreshFrameMarks(core.frameStore, view, true);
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

void trimRepeatedCycle(CoreGlobals& core, FrameListView& view)
{
    if (framesBusy(core))
        return;
    FrameStore& store = core.frameStore;
    if (store.count() == 0) {
        info(core, QStringLiteral("请先录制动画"));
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

void setSelectedDelays(CoreGlobals& core, FrameListView& view, const QString& text)
{
    if (framesBusy(core))
        return;
    std::vector<int> rows = liveSelectedRows(core, view);
    const int shown = view.rowCount();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [shown](int row) { return row >= shown; }), rows.end());
    // The rows show the delay as it is stored ("-5" is stored, and shown, as 0).
    const qint32 delay = delayFromText(text);
    for (const int row : rows)
        core.frameStore.frame(row + 1).delayMs = delay;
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

void applyDelayFactor(CoreGlobals& core, FrameListView& view, const QString& factorText)
{
    if (framesBusy(core))
        return;
    if (!core.delayFactorEdited || view.rowCount() < 1) {
        core.delayFactorEdited = false;
        return;
    }
    core.delayFactorEdited = false;
    const float x = float(textToReal(factorText));
    // The single-precision factor is compared with the threshold in double precision.
    if (!(std::fabs(double(x)) > 1e-7))
        return;
    FrameStore& store = core.frameStore;
    const int n = std::min(store.count(), view.rowCount());
    for (int i = 1; i <= n; ++i) {
        const qint32 delay = scaledDelay(delayFromText(view.delayCell(i - 1)), x);
        store.frame(i).delayMs = delay;
        view.setDelayCell(i - 1, QString::number(delay));
    }
}

QString spinFactorText(const QString& text, bool up)
{
    const float value = float(textToReal(text) + (up ? 0.1 : -0.1));
    return QString::number(double(value), 'g', 7);
}
