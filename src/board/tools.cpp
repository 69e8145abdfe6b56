// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/tools.h"

#include "board/mouse_machine.h"
#include "board/render.h"

namespace {

constexpr int kEnterKey = 13;

// The shapes and the background picture go, from 主画板 and from the board the redraw
// composes on (or the next redraw would bring a frame picture back); the board then
// shows its background at once.
void emptyBoard(BoardDocument& document, WorkBoards& canvases)
{
    document.selectedShape = 0;
    canvases.mainBoard.clearBackgroundPicture();
    canvases.compositeBoard.clearBackgroundPicture();
    document.clearShapes();
    redrawShapes(document, canvases);
}

bool holdsTool(const ToolState& tools, const ToolRow& row)
{
    return tools.current && tools.toolIndex == row.index;
}

// A fresh tool of the row takes the place of the one there, whose timers stop.
void putTool(ToolState& tools, const ToolRow& row)
{
    tools.timers.stopAll();
    tools.current = row.make();
    tools.toolIndex = row.index;
}

// Puts the row's tool in place unless it is there already; the tool left is ended and
// its timers stop.
void switchTool(BoardState& board, BoardHost& host, const ToolRow& row)
{
    if (holdsTool(board.tools, row))
        return;
    if (board.tools.current)
        board.tools.current->end({board, host});
    putTool(board.tools, row);
}

// A text's box grown, where needed, to cover every line of the text in 主画板's font.
Rect coverText(const WorkBoards& canvases, Rect box, const QString& text)
{
    const QSize extent = canvases.mainBoard.textExtent(text);
    box.right = clampToInt32(std::max(qint64(box.right), qint64(box.left) + extent.width()));
    box.bottom = clampToInt32(std::max(qint64(box.bottom), qint64(box.top) + extent.height()));
    return box;
}

} // namespace

bool useTool(ToolState& tools, int index)
{
    const ToolRow* row = toolRow(index);
    if (!row || !row->make)
        return false;
    if (!holdsTool(tools, *row))
        putTool(tools, *row);
    return true;
}

void selectTool(BoardState& board, BoardHost& host, int index)
{
    if (host.textBoxVisible())
        host.hideTextBox();
    // Whatever gesture a timer drives (the spray gun's) ends with any click on the toolbar.
    board.tools.timers.stopRepeating();

    const ToolRow* row = toolRow(index);
    const bool choosesTool = row && row->make;
    if (choosesTool) {
        switchTool(board, host, *row);
        board.tools.current->begin({board, host});
    } else if (index == kEmptyBoardButton) {
        emptyBoard(board.document, board.canvases);
    }

    if (board.overlay.handlesDrawn) {
        repaintBoard(board.canvases, board.overlay);
        board.overlay.handlesDrawn = false;
        if (host.propertiesPanelLoaded())
            host.fillPropertiesPanel();
    }
    const bool keepsSelection = board.tools.current && board.tools.current->keepsSelection();
    if (!keepsSelection && index != kEmptyBoardButton) {
        board.document.selectedShape = 0;
        if (!host.propertiesPanelLoaded()) {
            host.togglePropertiesPanel();
            host.focusMainWindow();
        }
    }
    if (choosesTool && !board.tools.current->handsBack())
        board.tools.previousToolIndex = index;
}

int findEditedTextShape(const BoardDocument& document)
{
    const int index = document.editedTextShape;
    if (index == 0)
        return 0;
    const ShapeList& list = document.shapeList;
    if (list.isValidIndex(index) && list.at(index) == document.editedTextRecord)
        return index;
    for (int i = 1; i <= list.count(); ++i)
        if (list.at(i) == document.editedTextRecord)
            return i;
    return 0;
}

std::optional<bool> commitTextBox(BoardState& board, BoardHost& host, int keyCode, int keyState)
{
    if (keyCode != kEnterKey || keyStateOf(keyState) != KeyState::Ctrl)
        return std::nullopt;
    const QString text = host.textBoxText();
    const int edited = findEditedTextShape(board.document);
    if (edited != 0) {
        ShapeRecord& shape = board.document.shapeList.at(edited);
        shape.text = text;
        shape.style = readBoardStyle(board.canvases);
        shape.rect = coverText(board.canvases, shape.rect, text);
        redrawShapes(board.document, board.canvases);
    } else {
        // A new text, or the reopened shape is gone: the text is not lost, it becomes a new shape.
        const QRect box = host.textBoxGeometry();
        showSavedBoard(board.canvases);
        board.canvases.mainBoard.drawText(box.x() + 1, box.y() + 1, text);
        notifyMainBoardChanged(board.canvases);
        ShapeRecord shape;
        // The kind is the current tool's name, as it always was; only 文字 shows the box.
        const QString tool = currentToolName(board.tools);
        shape.kind = tool.isEmpty() ? kKindText : tool;
        shape.rect =
            coverText(board.canvases,
                      Rect{box.x() + 1, box.y() + 1, box.x() + 1 + box.width(), box.y() + 1 + box.height()}, text);
        shape.text = text;
        shape.style = readBoardStyle(board.canvases);
        board.document.addShape(shape);
    }
    board.document.editedTextShape = 0;
    board.document.editedTextRecord = ShapeRecord();
    host.hideTextBox();
    host.setTextBoxText(QString());
    return false;
}
