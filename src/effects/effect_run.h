// SPDX-License-Identifier: GPL-3.0-or-later
// The steps every effect's 添加 shares: the checks before a run, the work board, the
// end of a run.
#pragma once

#include "effects/placement.h"
#include "platform/canvas.h"

#include <QImage>
#include <QString>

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

// A step time that a lay-over run can use: false, after a message, when it is not
// positive (or negative in the other modes).
bool stepTimeUsable(EffectsHost& host, const Placement& placement, int stepMs);

// A hidden copy of a board: its size, style and picture; no background picture.
Canvas makeWorkBoard(const Canvas& board);

// The text effects' first checks: false, after a message, while the frames are busy or
// when there is no text.
bool textEffectAllowed(EffectsHost& host, const QString& text);
// A text effect's work board: a copy of the board in the font named, at the size typed.
Canvas makeTextBoard(const Canvas& board, const QString& fontSize, const QString& fontName);

// The rows rewritten, the board showing the selected row's frame as it now is, and
// "添加完毕".
void finishEffectRun(EffectsHost& host);

// A picture file's picture; nothing when it cannot be read or is no picture.
std::optional<QImage> loadEffectPicture(const QString& path);

// The font names the text effects offer.
QStringList effectFontNames();

// Letter cell: width and height of the letter "a" in 宋体 at this point size.
int measureLetterWidth(int size);
int measureLetterHeight(int size);
