// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_ops.h"

#include "board/render.h"
#include "core/app_state.h"
#include "core/frame_list.h"
#include "platform/digest.h"
#include "platform/text_number.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <limits>

namespace {

constexpr qint32 kMaxDelay = std::numeric_limits<qint32>::max();

// Commands that change the frames wait while a long loop lets events through.
bool framesBusy(const AppState& state)
{
    return state.core.longLoopRunning;
}

// A row whose frame exists (rows can outlive their frames during a recording).
bool liveRow(const AppState& state, int row)
{
    return row >= 0 && row < state.core.frameStore.count();
}

std::vector<int> liveSelectedRows(const AppState& state, const FrameOpsView& view)
{
    std::vector<int> rows = view.selectedRows();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int row) { return !liveRow(state, row); }), rows.end());
    return rows;
}

void swapFrames(FrameStore& store, int a, int b)
{
    std::swap(store.frame(a), store.frame(b));
}

void info(AppState& state, const QString& text, const QString& title = QString())
{
    state.prompts->message(text, title, PromptIcon::Information);
}

} // namespace

QByteArray boardPictureForFrame(AppState& state)
{
    BoardGlobals& board = state.board;
    if (board.handlesDrawn) {
        redrawShapes(board, 0);
        board.handlesDrawn = false;
    }
    return board.mainBoard.toBmp();
}

// The frame number an insert gives the new frame: the current row's. Asks for a row
// when there is none; nothing for a row left from before a recording.
static std::optional<int> insertPosition(AppState& state, FrameOpsView& view)
{
    const int row = view.currentRow();
    if (row < 0) {
        info(state, QStringLiteral("请在帧列表框选择插入位置"));
        return std::nullopt;
    }
    if (!liveRow(state, row))
        return std::nullopt;
    return row + 1;
}

void appendBoardAsFrame(AppState& state, FrameOpsView&)
{
    if (framesBusy(state))
        return;
    state.core.frameStore.addFrame(boardPictureForFrame(state), 0, true);
}

void insertBoardAsFrame(AppState& state, FrameOpsView& view)
{
    if (framesBusy(state))
        return;
    if (const std::optional<int> at = insertPosition(state, view))
        state.core.frameStore.addFrame(boardPictureForFrame(state), *at, true);
}

void replaceCurrentFrame(AppState& state, FrameOpsView& view)
{
    if (framesBusy(state))
        return;
    if (view.currentRow() < 0) {
        info(state, QStringLiteral("请选择要修改的帧"));
        return;
    }
    FrameStore& store = state.core.frameStore;
    const int n = state.core.currentFrame;
    if (n < 1 || n > store.count())
        return;
    const QByteArray picture = boardPictureForFrame(state);
    store.frame(n).digest = digestText(picture);
    store.replaceFramePicture(n, picture, state.recording.frameFormat);
}

void appendEmptyFrame(AppState& state, FrameOpsView& view)
{
    if (framesBusy(state))
        return;
    FrameStore& store = state.core.frameStore;
    if (!store.addFrame(QByteArray(), 0, true))
        return;
    view.showFramePicture(store.count());
    view.setCurrentRow(view.rowCount() - 1);
}

void insertEmptyFrame(AppState& state, FrameOpsView& view)
{
    if (framesBusy(state))
        return;
    const std::optional<int> at = insertPosition(state, view);
    if (!at || !state.core.frameStore.addFrame(QByteArray(), *at, true))
        return;
    view.showFramePicture(*at);
}

namespace {

// Swaps the current frame with its neighbour one place earlier (-1) or later (+1).
void moveCurrentFrame(AppState& state, FrameOpsView& view, int step)
{
    if (framesBusy(state))
        return;
    const int row = view.currentRow();
    if (row < 0) {
        info(state, QStringLiteral("请选择要移动的帧"), QStringLiteral("提示："));
        return;
    }
    if (!liveRow(state, row))
        return;
    const int n = row + 1;
    const int other = n + step;
    if (other >= 1 && other <= state.core.frameStore.count()) {
        swapFrames(state.core.frameStore, std::min(n, other), std::max(n, other));
        view.refreshRows();
    }
}

} // namespace

void moveFrameUp(AppState& state, FrameOpsView& view)
{
    moveCurrentFrame(state, view, -1);
}

void moveFrameDown(AppState& state, FrameOpsView& view)
{
    moveCurrentFrame(state, view, +1);
}

void reverseSelectedFrames(AppState& state, FrameOpsView& view)
{
    if (framesBusy(state))
        return;
    const std::vector<int> rows = liveSelectedRows(state, view);
    if (rows.size() < 2) {
        state.prompts->message(QStringLiteral("至少选中两帧才能颠倒！"), QString(), PromptIcon::None);
        return;
    }
    const size_t k = rows.size();
    for (size_t i = 0; i < k / 2; ++i)
        swapFrames(state.core.frameStore, rows[i] + 1, rows[k - 1 - i] + 1);
    view.refreshRows();
}

void appendSelectedFrameCopies(AppState& state, FrameOpsView& view)
{
    if (framesBusy(state))
        return;
    const std::vector<int> rows = liveSelectedRows(state, view);
    if (rows.empty()) {
        state.prompts->message(QStringLiteral("请选择要添加到列表后面的帧！"), QString(), PromptIcon::None);
        return;
    }
    FrameStore& store = state.core.frameStore;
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
    view.refreshRows();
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

void trimRepeatedCycle(AppState& state, FrameOpsView& view)
{
    if (framesBusy(state))
        return;
    FrameStore& store = state.core.frameStore;
    if (store.count() == 0) {
        info(state, QStringLiteral("请先录制动画"));
        return;
    }
    const int c = store.count();
    refreshFrameMarks(store, view.rows(), false);
    std::vector<qint32> marks;
    marks.reserve(size_t(c));
    for (int i = 1; i <= c; ++i)
        marks.push_back(store.frame(i).mark);
    const int keep = repeatedCycleLength(marks);
    if (keep > 0)
        for (int n = c; n > keep; --n)
            store.deleteFrame(n);
    if (store.count() != c)
        view.rebuildRows();
    view.rows().setStatusText(QStringLiteral("原帧数：%1 新帧数：%2").arg(c).arg(store.count()));
}

qint32 delayFromText(const QString& text)
{
    return std::max(0, textToInt(text));
}

namespace {

// The 延迟框 loop under way: an edit that arrives while it lets events through is
// carried out by it rather than dropped.
struct DelayLoop {
    bool running = false;
    bool edited = false;
    QString text;
    std::vector<int> rows;
};
DelayLoop delayLoop;

} // namespace

void setSelectedDelays(AppState& state, FrameOpsView& view, const QString& text)
{
    if (delayLoop.running) {
        // The latest text goes to the rows now selected, then to the rows still to do.
        delayLoop.edited = true;
        delayLoop.text = text;
        delayLoop.rows = view.selectedRows();
        return;
    }
    if (framesBusy(state))
        return;
    delayLoop = DelayLoop{true, false, text, {}};
    std::vector<int> rows = view.selectedRows();
    QString current = text;
    state.core.longLoopRunning = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool goOn = view.letEventsThrough();
        if (delayLoop.edited) {
            std::vector<int> next = delayLoop.rows;
            for (size_t j = i; j < rows.size(); ++j)
                if (std::find(next.begin(), next.end(), rows[j]) == next.end())
                    next.push_back(rows[j]);
            rows = std::move(next);
            current = delayLoop.text;
            delayLoop.edited = false;
            i = 0;
            if (rows.empty())
                break;
        }
        if (!goOn)
            break;
        const int row = rows[i];
        // The events may have changed the frames: only rows that still have one.
        if (!liveRow(state, row) || row >= view.rowCount())
            continue;
        view.setDelayCell(row, current);
        state.core.frameStore.frame(row + 1).delayMs = delayFromText(current);
    }
    state.core.longLoopRunning = false;
    delayLoop = DelayLoop{};
}

qint32 scaledDelay(qint32 delay, float factor)
{
    const double d = delay;
    const double scaled = std::trunc(std::fabs(d + d * double(factor)));
    if (!(scaled >= 0))
        return 0;
    return qint32(std::min(scaled, double(kMaxDelay)));
}

void applyDelayFactor(AppState& state, FrameOpsView& view, const QString& factorText)
{
    if (framesBusy(state))
        return;
    if (!state.core.delayFactorEdited || view.rowCount() < 1) {
        state.core.delayFactorEdited = false;
        return;
    }
    state.core.delayFactorEdited = false;
    const float x = float(textToReal(factorText));
    // The single-precision factor is compared with the threshold in double precision.
    if (!(std::fabs(double(x)) > 1e-7))
        return;
    FrameStore& store = state.core.frameStore;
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
