// SPDX-License-Identifier: GPL-3.0-or-later
// The steps every effect's 添加 shares: the checks before a run, the run as a job off
// the window's thread, the work board, the end of a run.
#pragma once

#include "core/core_state.h"
#include "effects/placement.h"
#include "platform/canvas.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class EffectsHost;
class FrameListView;

// 帧列表框's current row when it names a frame, else -1 (a stale or out-of-range row is
// no row).
int selectedFrameRow(EffectsHost& host);

// The placement for a combo text and the selected row; a refusal is shown (no icon, no
// title) and comes back refused.
Placement resolveEffectPlacement(EffectsHost& host, const QString& comboText);

// False while the frames are busy: while a job runs (the status bar says which), or,
// after a message, while a recording, playback or save runs.
bool framesFree(EffectsHost& host);

// Bounds on one 添加 run: the frames it adds, the bytes it adds to the frame store, and
// its step time (each new frame's delay).
inline constexpr qint64 kMaxEffectFrames = 10000;
inline constexpr qint64 kMaxEffectBytes = qint64(4) << 30;
inline constexpr int kMaxEffectStepMs = 600000;

// Whether the step time typed, `typedMs` shared out over `frames` frames (the picture
// motion's whole time; 1 for a box that holds the step itself), can be used: false, after
// a message, when it is not positive (or negative in the other modes), or longer than
// kMaxEffectStepMs. The message names the time as typed, however large.
bool stepTimeUsable(EffectsHost& host, const Placement& placement, const QString& typedMs, qint64 frames = 1);

// Whether a run may start: false, after a message naming the numbers, when it would add
// more than kMaxEffectFrames frames or kMaxEffectBytes bytes, or more bytes than the disk
// of the frame store has free. Nothing has been added then.
bool effectPlanAllowed(EffectsHost& host, const EffectPlan& plan);
// The message that refuses a run, empty when it may start; `freeBytes`: what the frame
// store's disk has free, when known.
QString effectPlanRefusal(const EffectPlan& plan, std::optional<qint64> freeBytes);

// A run under way, as its work on the job's worker sees it: the changes to the frames,
// each made whole on the window's thread with the frame panel's rows following it (the
// list always matches the store); the progress; the stop; and the first failure, which
// ends the run with its one message.
class EffectRun final : public FrameChanges {
public:
    EffectRun(JobContext& job, FrameStore& store, FrameListView& view, FrameStore::ErrorReporter storeReporter);

    bool apply(const std::function<bool()>& change, int frame) override;
    // Asked to stop (Esc, the dialog closed, 取消, the window closing) or failed.
    bool stopping() const override { return job_.stopRequested() || !failure_.isEmpty(); }
    bool stopRequested() const { return job_.stopRequested(); }
    void failed(const QString& reason) override { fail(reason); }
    const StopToken& stopToken() const { return job_.stopToken(); }

    // 进度条1: the run's size and how far it is, in the run's own units.
    void setMaximum(qint64 maximum) { job_.setMaximum(maximum); }
    void setProgress(qint64 value) { job_.setProgress(value); }
    void advance(qint64 by = 1) { job_.advance(by); }

    // The run ends, failed for this reason; only the first reason counts.
    void fail(const QString& reason);
    const QString& failure() const { return failure_; }

private:
    JobContext& job_;
    FrameStore& store_;
    FrameListView& view_;
    FrameStore::ErrorReporter storeReporter_;
    QString failure_;
};

// What the status bar names while a run goes ("正在添加效果帧，请等它完成后再试").
inline const QString kEffectRunWhat = QStringLiteral("添加效果帧");

// Told on the window's thread how a run ended, after its message.
using EffectEnded = std::function<void(JobOutcome)>;

// Starts a run as a job: `work` runs on the job's worker (it must take everything it
// needs with it) and 进度条1 shows `maximum` units until it says otherwise. At the end,
// on the window's thread: the rows rewritten, the board showing the selected row's
// frame, then "添加完毕" after a whole run, the one failure message after a failed one,
// nothing after a stopped one; then `ended`. False when no job could start.
bool startEffectRun(EffectsHost& host, qint64 maximum, std::function<void(EffectRun&)> work, EffectEnded ended = {});

// A hidden copy of a board: its size, style and picture; no background picture.
Canvas makeWorkBoard(const Canvas& board);

// The text effects' first checks: false, after a message, while the frames are busy or
// when there is no text.
bool textEffectAllowed(EffectsHost& host, const QString& text);
// A text effect's work board: a copy of the board in the font named, at the size typed.
Canvas makeTextBoard(const Canvas& board, const QString& fontSize, const QString& fontName);

// The rows rewritten, the board showing the selected row's frame as it now is, and the
// one message: "添加完毕" after a whole run, the reason after a failed one, none after a
// stopped one.
void finishEffectRun(EffectsHost& host, const JobResult& result);

// How far a picture's load is, from 0 to 1, and the pixels the picture says it has (0
// until its header has been read).
using LoadProgress = std::function<void(double share, qint64 pixels)>;

// A picture file's picture; nothing when it cannot be read, is no picture, or `stop` was
// asked while it loaded (the reading and decoding look at it as they go, so a large
// picture stops at once). For a run's worker; `progress` is told how far it is.
std::optional<QImage> loadEffectPicture(const QString& path, const StopToken& stop = {},
                                        const LoadProgress& progress = {}, QString* refusal = nullptr);

// The font names the text effects offer.
QStringList effectFontNames();

// Letter cell: width and height of the letter "a" in 宋体 at this point size.
int measureLetterWidth(int size);
int measureLetterHeight(int size);
