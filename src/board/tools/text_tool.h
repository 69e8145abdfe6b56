// SPDX-License-Identifier: GPL-3.0-or-later
// 文字: a band opens 文字框 over it, a press on a "文字" shape reopens it in the box, and
// the box's handles resize it. Ctrl+Enter in the box stores the text (commitTextBox).
#pragma once

#include "board/tools/board_tool.h"

class TextTool final : public BoardTool {
public:
    void press(ToolContext c, QPoint at, KeyState keys) override;
    void move(ToolContext c, QPoint at, KeyState keys) override;
    void release(ToolContext c, QPoint at, KeyState keys) override;
    void hover(ToolContext c, QPoint at, KeyState keys) override;
    int cursor() const override { return kPointerCross; }

    Handle grabbedHandle() const { return grabbed_; }
};
