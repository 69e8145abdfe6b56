// SPDX-License-Identifier: GPL-3.0-or-later
// 选择: picks a shape and drags it or one of its handles; a band over the empty board
// (or any band with Ctrl) cuts that part of the board out as a picture shape.
#pragma once

#include "board/tools/board_tool.h"

class SelectTool final : public BoardTool {
public:
    void press(ToolContext c, QPoint at, KeyState keys) override;
    void move(ToolContext c, QPoint at, KeyState keys) override;
    void release(ToolContext c, QPoint at, KeyState keys) override;
    void hover(ToolContext c, QPoint at, KeyState keys) override;
    int cursor() const override { return kPointerCross; }
    bool keepsSelection() const override { return true; }

    Handle grabbedHandle() const { return grabbed_; }
};
