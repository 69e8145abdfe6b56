// SPDX-License-Identifier: GPL-3.0-or-later
// The spray gun's timer: it ticks every 10 ms while the button is held, and every tick
// sprinkles options.sprayDotsPerTick dots of the spray colour around the pointer.
#pragma once

// The board timer (ToolContext::timers) the spray gun ticks with.
inline constexpr char kSprayTimer[] = "时钟_喷射";
