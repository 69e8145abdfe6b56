// SPDX-License-Identifier: GPL-3.0-or-later
// The largest picture the program handles: what decoding accepts and how large a board
// may grow. Constants only, so the player of self-playing files shares them too.
#pragma once

#include <QtGlobal>

// Largest picture, in pixels (width × height), that is ever decoded; anything
// bigger is refused before pixel memory is allocated.
inline constexpr qint64 kMaxPicturePixels = qint64(64) * 1024 * 1024;
// Largest width or height of a decoded picture.
inline constexpr int kMaxPictureSide = 32768;
