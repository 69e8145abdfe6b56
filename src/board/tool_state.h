// SPDX-License-Identifier: GPL-3.0-or-later
// The tool chosen on 工具条1, the timers the tools tick with, and what the tools are set
// to: the properties panel's options and the corners of new rounded rectangles.
#pragma once

#include "board/tool_options.h"
#include "board/tool_timers.h"

#include <memory>

class BoardTool;

struct ToolState {
    // The timers a tool ticks with (ToolContext::timers).
    ToolTimers timers;
    // The tool chosen (board/tools/): nullptr until the first toolbar click. Shared so
    // that a tool that chooses another one outlives its own handler.
    std::shared_ptr<BoardTool> current;
    qint32 toolIndex = -1;        // its button
    qint32 previousToolIndex = 0; // the last tool chosen that is not handed back (colour pick)
    ToolOptions options;          // what the properties panel sets for the tools
    qint32 cornerWidth = 10;      // corners of new rounded rectangles
    qint32 cornerHeight = 10;
};
