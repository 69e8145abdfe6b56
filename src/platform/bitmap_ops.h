// SPDX-License-Identifier: GPL-3.0-or-later
// Turning and mirroring whole bitmaps.
#pragma once

#include "platform/canvas.h"

#include <QImage>

// The picture turned clockwise by `degrees` on a new RGB32 bitmap just large enough to
// hold all of it; the corners it leaves uncovered take `fill`. Quarter turns are exact
// (a w × h picture turned by 90 is h × w). A null picture or an angle that is no finite
// number gives the picture unturned.
QImage rotateBitmap(const QImage& picture, double degrees, Colour fill);
// The picture mirrored left to right and/or top to bottom.
QImage flipBitmap(const QImage& picture, bool horizontal, bool vertical);
