// SPDX-License-Identifier: GPL-3.0-or-later
// The steps every effect's 添加 shares: the checks before a run, the work board, the
// end of a run.
#pragma once

#include "core/core_state.h"
#include "effects/placement.h"
#include "platform/canvas.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class EffectsHost;

// 帧列表框's current row when it names a frame, else -1 (a stale or out-of-range row is
// no row).
int selectedFrameRow(EffectsHost& host);

// The placement for a combo text and the selected row; a refusal is shown (no icon, no
// title) and comes back refused.
Placement resolveEffectPlacement(EffectsHost& host, const QString& comboText);

// False, after a message, while a recording, playback or save runs.
bool framesFree(EffectsHost& host);

// Bounds on one 添加 run: the frames it adds, the bytes it adds to the frame store, and
// its step time (each new frame's delay).
inline constexpr qint64 kMaxEffectFrames = 10000;
inline constexpr qint64 kMaxEffectBytes = qint64(4) << 30;
inline constexpr int kMaxEffectStepMs = 600000;

// A step time that a run can use: false, after a message, when it is not positive (or
// negative in the other modes), or longer than kMaxEffectStepMs.
bool stepTimeUsable(EffectsHost& host, const Placement& placement, int stepMs);

// Whether a run may start: false, after a message naming the numbers, when it would add
// more than kMaxEffectFrames frames or kMaxEffectBytes bytes, or more bytes than the disk
// of the frame store has free. Nothing has been added then.
bool effectPlanAllowed(EffectsHost& host, const EffectPlan& plan);
// The message that refuses a run, empty when it may start; `freeBytes`: what the frame
// store's disk has free, when known.
QString effectPlanRefusal(const EffectPlan& plan, std::optional<qint64> freeBytes);

// Asked during a run whether the user wants it stopped (the dialog closed, Esc).
using EffectStop = std::function<bool()>;

// A run under way: the frame commands wait, 进度条1 counts the frames written, and the
// window's events are let through every few milliseconds, so the window answers and the
// run can be stopped; the frames written until then stay.
class EffectRun {
public:
    EffectRun(EffectsHost& host, qint64 frames, EffectStop stop);
    ~EffectRun();
    EffectRun(const EffectRun&) = delete;
    EffectRun& operator=(const EffectRun&) = delete;

    // A frame was written. False once the run is to stop.
    bool frameWritten();
    // Lets the events through when a few milliseconds have passed since they last were,
    // and says whether the run goes on. For work inside one frame.
    bool keepGoing();
    bool stopped() const { return stopped_; }

private:
    EffectsHost& host_;
    FlagGuard busy_;
    qint64 total_;
    qint64 done_ = 0;
    EffectStop stop_;
    QElapsedTimer sinceEvents_;
    bool stopped_ = false;
};

// A hidden copy of a board: its size, style and picture; no background picture.
Canvas makeWorkBoard(const Canvas& board);

// The text effects' first checks: false, after a message, while the frames are busy or
// when there is no text.
bool textEffectAllowed(EffectsHost& host, const QString& text);
// A text effect's work board: a copy of the board in the font named, at the size typed.
Canvas makeTextBoard(const Canvas& board, const QString& fontSize, const QString& fontName);

// The rows rewritten, the board showing the selected row's frame as it now is, and
// "添加完毕"; after a stopped run no "添加完毕".
void finishEffectRun(EffectsHost& host, bool stopped = false);

// A picture file's picture; nothing when it cannot be read, is no picture or is too
// large, and then in `refusal` what the user is told.
std::optional<QImage> loadEffectPicture(const QString& path, QString* refusal = nullptr);

// The font names the text effects offer.
QStringList effectFontNames();

// Letter cell: width and height of the letter "a" in 宋体 at this point size.
int measureLetterWidth(int size);
int measureLetterHeight(int size);
