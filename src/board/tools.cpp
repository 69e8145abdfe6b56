// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/tools.h"

#include "board/mouse_machine.h"
#include "board/render.h"

namespace {

constexpr int kEnterKey = 13;

// The shapes and the background picture go, from 主画板 and from the board the redraw
// composes on (or the next redraw would bring a frame picture back); the board then
// shows its background at once.
void emptyBoard(BoardGlobals& board)
{
    board.selectedShape = 0;
    board.mainBoard.clearBackgroundPicture();
    board.compositeBoard.clearBackgroundPicture();
    board.clearShapes();
    redrawShapes(board);
}

// Puts the row's tool in place unless it is there already; the tool left is ended and
// its timers stop.
void switchTool(BoardGlobals& board, BoardHost* host, const ToolRow& row)
{
    if (board.tool && board.toolIndex == row.index)
        return;
    if (board.tool && host)
        board.tool->end({board, *host});
    board.toolTimers.stopAll();
    board.tool = row.make();
    board.toolIndex = row.index;
}

// A text's box grown, where needed, to cover every line of the text in 主画板's font.
Rect coverText(const BoardGlobals& board, Rect box, const QString& text)
{
    const QSize extent = board.mainBoard.textExtent(text);
    box.right = clampToInt32(std::max(qint64(box.right), qint64(box.left) + extent.width()));
    box.bottom = clampToInt32(std::max(qint64(box.bottom), qint64(box.top) + extent.height()));
    return box;
}

} // namespace

bool useTool(BoardGlobals& board, int index)
{
    const ToolRow* row = toolRow(index);
    if (!row || !row->make)
        return false;
    switchTool(board, nullptr, *row);
    return true;
}

void selectTool(BoardGlobals& board, BoardHost& host, int index)
{
    if (host.textBoxVisible())
        host.hideTextBox();
    // Whatever gesture a timer drives (the spray gun's) ends with any click on the toolbar.
    board.toolTimers.stopRepeating();

    const ToolRow* row = toolRow(index);
    const bool choosesTool = row && row->make;
    if (choosesTool) {
        switchTool(board, &host, *row);
        board.tool->begin({board, host});
    } else if (index == kEmptyBoardButton) {
        emptyBoard(board);
    }

    if (board.handlesDrawn) {
        repaintBoard(board);
        board.handlesDrawn = false;
        if (host.propertiesPanelLoaded())
            host.fillPropertiesPanel();
    }
    const bool keepsSelection = board.tool && board.tool->keepsSelection();
    if (!keepsSelection && index != kEmptyBoardButton) {
        board.selectedShape = 0;
        if (!host.propertiesPanelLoaded()) {
            host.togglePropertiesPanel();
            host.focusMainWindow();
        }
    }
    if (choosesTool && !board.tool->handsBack())
        board.previousToolIndex = index;
}

int findEditedTextShape(const BoardGlobals& board)
{
    const int index = board.editedTextShape;
    if (index == 0)
        return 0;
    const ShapeList& list = board.shapeList;
    if (list.isValidIndex(index) && list.at(index) == board.editedTextRecord)
        return index;
    for (int i = 1; i <= list.count(); ++i)
        if (list.at(i) == board.editedTextRecord)
            return i;
    return 0;
}

std::optional<bool> commitTextBox(BoardGlobals& board, BoardHost& host, int keyCode, int keyState)
{
    if (keyCode != kEnterKey || keyStateOf(keyState) != KeyState::Ctrl)
        return std::nullopt;
    const QString text = host.textBoxText();
    const int edited = findEditedTextShape(board);
    if (edited != 0) {
        ShapeRecord& shape = board.shapeList.at(edited);
        shape.text = text;
        shape.style = readBoardStyle(board);
        shape.rect = coverText(board, shape.rect, text);
        redrawShapes(board);
    } else {
        // A new text, or the reopened shape is gone: the text is not lost, it becomes a new shape.
        const QRect box = host.textBoxGeometry();
        showSavedBoard(board);
        board.mainBoard.drawText(box.x() + 1, box.y() + 1, text);
        notifyMainBoardChanged(board);
        ShapeRecord shape;
        // The kind is the current tool's name, as it always was; only 文字 shows the box.
        const QString tool = currentToolName(board);
        shape.kind = tool.isEmpty() ? kKindText : tool;
        shape.rect = coverText(board, Rect{box.x() + 1, box.y() + 1, box.x() + 1 + box.width(), box.y() + 1 + box.height()},
                               text);
        shape.text = text;
        shape.style = readBoardStyle(board);
        board.addShape(shape);
    }
    board.editedTextShape = 0;
    board.editedTextRecord = ShapeRecord();
    host.hideTextBox();
    host.setTextBoxText(QString());
    return false;
}
