// SPDX-License-Identifier: GPL-3.0-or-later
// The eraser's one-shot timer: it comes due 50 ms after the eraser is chosen and puts the
// outline under the pointer when the pointer moved since the outline was last placed this
// way, and keeps it on the board either way.
#pragma once

// The board timer (ToolContext::timers) the eraser ticks with.
inline constexpr char kEraserTimer[] = "橡皮时钟";
