// SPDX-License-Identifier: GPL-3.0-or-later
// 取色: shows the colour under the pointer; a click, once the host's picker is armed,
// applies it and gives the board back to the tool chosen before.
#include "board/tools.h"
#include "board/tools/board_tool.h"

namespace {

class ColourPickTool final : public BoardTool {
public:
    void begin(ToolContext c) override { c.host.showPickerControls(true); }
    void end(ToolContext c) override
    {
        if (c.host.pickerControlsShown())
            c.host.showPickerControls(false);
    }
    void release(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)at, (void)keys;
        if (!dropPreview(c.board.canvases) && c.host.pickerArmed()) {
            c.host.applyPickedColour();
            c.host.showToolChosen(c.board.tools.previousToolIndex);
            selectTool(c.board, c.host, c.board.tools.previousToolIndex);
        }
        mouseState_ = MouseState::Up;
    }
    void hover(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)keys;
        setBoardPointer(c.board.overlay, cursor());
        c.host.showPickedColour(c.board.canvases.mainBoard.pixel(at.x(), at.y()) & 0xFFFFFF);
    }
    int cursor() const override { return kPointerPicker; }
    bool handsBack() const override { return true; }
};

} // namespace

std::unique_ptr<BoardTool> makeColourPickTool()
{
    return std::make_unique<ColourPickTool>();
}
