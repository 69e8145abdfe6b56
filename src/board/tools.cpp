// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/tools.h"

#include "board/handles.h"
#include "board/mouse_machine.h"
#include "board/render.h"

namespace {

constexpr int kEnterKey = 13;

void emptyBoard(BoardGlobals& board)
{
    board.selectedShape = 0;
    board.mainBoard.clearBackgroundPicture();
    board.clearShapes();
}

} // namespace

QString toolForIndex(int index)
{
    static const QString tools[] = {kToolSelect, kToolText, kToolFreehand, kToolLine, kToolRectangle, kToolEllipse,
                                    kToolPolygon, kToolArrow, kToolSpray, kToolCrop, kToolEraser, kToolPicker};
    if (index < 0 || index >= int(std::size(tools)))
        return QString();
    return tools[index];
}

void selectTool(BoardGlobals& board, BoardHost& host, int index)
{
    if (host.textBoxVisible())
        host.hideTextBox();
    host.stopSprayTimer();

    const QString tool = toolForIndex(index);
    if (!tool.isEmpty())
        board.currentTool = tool;
    if (tool == kToolRectangle)
        host.showRoundedCornerControls(true);
    else if (tool == kToolSpray)
        host.reseedSpray();
    else if (tool == kToolEraser) {
        setBoardPointer(board, kPointerEraser);
        board.boardScreenOrigin = host.boardScreenOrigin();
        host.chooseEraser();
    } else if (tool == kToolPicker)
        host.showPickerControls(true);
    else if (index == kEmptyBoardButton)
        emptyBoard(board);

    if (board.handlesDrawn) {
        repaintBoard(board);
        board.handlesDrawn = false;
        if (host.propertiesPanelLoaded())
            host.fillPropertiesPanel();
    }
    const QString& current = board.currentTool;
    if (current != kToolSelect && current != kToolCrop && index != kEmptyBoardButton) {
        board.selectedShape = 0;
        if (!host.propertiesPanelLoaded()) {
            host.togglePropertiesPanel();
            host.focusMainWindow();
        }
    }
    if (current != kToolRectangle && host.roundedCornerControlsShown())
        host.showRoundedCornerControls(false);
    if (current != kToolPicker) {
        if (!tool.isEmpty())
            board.previousToolIndex = index;
        if (host.pickerControlsShown())
            host.showPickerControls(false);
    }
    if (current != kToolEraser)
        host.hideEraserControls();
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
    if (keyCode != kEnterKey || keyState != kKeyCtrl)
        return std::nullopt;
    const QString text = host.textBoxText();
    const int edited = findEditedTextShape(board);
    if (edited != 0) {
        ShapeRecord& shape = board.shapeList.at(edited);
        shape.text = text;
        shape.style = readBoardStyle(board);
        redrawShapes(board, 0);
    } else {
        // A new text, or the reopened shape is gone: the text is not lost, it becomes a new shape.
        const QRect box = host.textBoxGeometry();
        showSavedBoard(board);
        board.mainBoard.drawText(box.x() + 1, box.y() + 1, text);
        notifyMainBoardChanged(board);
        ShapeRecord shape = freshShapeRecord();
        shape.kind = board.currentTool.isEmpty() ? kToolText : board.currentTool;
        shape.rect = Rect{box.x() + 1, box.y() + 1, box.x() + 1 + box.width(), box.y() + 1 + box.height()};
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
