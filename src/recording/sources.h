// SPDX-License-Identifier: GPL-3.0-or-later
// The capture source choice under 录制/录制区域, the region overlay and window picking.
#pragma once

#include <QImage>
#include <QRect>

class RecordingHost;

void selectFullScreenSource(RecordingHost& host);
// Refused with a message until a region was confirmed.
void selectRegionSource(RecordingHost& host);
void selectWindowSource(RecordingHost& host);

// Opens the region overlay over a snapshot of the screen, unless one is open or no
// snapshot can be taken.
void openRegionOverlay(RecordingHost& host);
// The overlay's drag ended on `region` (screen pixels, normalised and clipped): asks
// whether to take it. Yes commits it and, while nothing runs, shows its picture (taken
// from `frozenScreen`) on the board; during a recording or playback it only switches
// the source. No leaves the overlay for a new drag; Cancel closes it.
enum class RegionAnswer { Taken, DragAgain, Closed };
RegionAnswer confirmRegion(RecordingHost& host, const QRect& region, const QImage& frozenScreen);

// Starts the 200 ms poll for the window to capture, or cancels a running one. The
// recorder state is not touched: cancelling leaves everything as it was.
void toggleWindowPicking(RecordingHost& host);
// One tick of 时钟_找句柄.
void windowPickTick(RecordingHost& host);
