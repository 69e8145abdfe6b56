// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_state.h"

#include "core/settings.h"
#include "platform/text_number.h"

void BoardGlobals::addShape(const ShapeRecord& shape, PictureHold hold)
{
    insertShape(0, shape, hold);
}

void BoardGlobals::insertShape(int index, const ShapeRecord& shape, PictureHold hold)
{
    if (hold == PictureHold::Retain && holdsPicture(shape))
        pictures.retain(shape.picture);
    shapeList.insert(index, shape);
}

void BoardGlobals::removeShape(int index)
{
    if (!shapeList.isValidIndex(index))
        return;
    const ShapeRecord shape = shapeList.take(index);
    if (holdsPicture(shape))
        pictures.release(shape.picture);
}

void BoardGlobals::clearShapes()
{
    for (const ShapeRecord& shape : shapeList)
        if (holdsPicture(shape))
            pictures.release(shape.picture);
    shapeList.clear();
}

void BoardGlobals::setShapeClipboard(const ShapeRecord& shape)
{
    // Retain first: the new value may carry the very picture the old one holds.
    if (holdsPicture(shape))
        pictures.retain(shape.picture);
    if (holdsPicture(shapeClipboard))
        pictures.release(shapeClipboard.picture);
    shapeClipboard = shape;
}

void BoardGlobals::clearShapeClipboard()
{
    setShapeClipboard(ShapeRecord());
}

void notifyMainBoardChanged(BoardGlobals& board)
{
    if (board.mainBoardChanged)
        board.mainBoardChanged();
}

namespace {

// A hidden copy of the main board: its size and style, its own picture cleared.
void copyBoard(Canvas& target, const Canvas& source)
{
    target = source;
    target.clear();
}

void setEmptyBackground(Canvas& target)
{
    target.setBackgroundColour(kEmptyBoardColour);
    target.clear();
}

} // namespace

void createWorkBoards(BoardGlobals& board)
{
    copyBoard(board.compositeBoard, board.mainBoard);
    copyBoard(board.savedBoard, board.mainBoard);
    copyBoard(board.scratchBoard, board.mainBoard);
    copyBoard(board.rasterBoard, board.mainBoard);
    copyBoard(board.hitTestBoard, board.mainBoard);
    setEmptyBackground(board.hitTestBoard);
    setEmptyBackground(board.scratchBoard);
}

void applyDrawingDefaults(BoardGlobals& board, const Settings& settings,
                          const std::function<void(int fontSize, Colour textColour)>& textBoxHook)
{
    auto read = [&settings](const char* key, const char* defaultText) {
        return textToInt(settings.readDrawingSetting(QString::fromUtf8(key), QString::fromUtf8(defaultText)));
    };

    Canvas& main = board.mainBoard;
    main.setPenWidth(read(kKeyPenWidth, "1"));
    main.setPenColour(Colour(read(kKeyPenColour, "0")));
    main.setBrushColour(Colour(read(kKeyBrushColour, "16777215")));
    main.setTextColour(Colour(read(kKeyTextColour, "0")));
    CanvasFont font = main.font();
    font.size = read(kKeyFontSize, "9");
    main.setFont(font);
    main.setBackgroundColour(Colour(read(kKeyBoardBackground, "16777215")));
    main.clear();

    if (textBoxHook)
        textBoxHook(main.font().size, main.textColour());

    Canvas& composite = board.compositeBoard;
    composite.setPenWidth(main.penWidth());
    composite.setPenColour(main.penColour());
    composite.setBrushColour(main.brushColour());
    composite.setTextColour(main.textColour());
    CanvasFont compositeFont = composite.font();
    compositeFont.size = main.font().size;
    composite.setFont(compositeFont);
    composite.setBackgroundColour(main.backgroundColour());
    composite.clear();

    notifyMainBoardChanged(board);
}

StyleRecord readBoardStyle(const BoardGlobals& board)
{
    return styleOf(board.mainBoard);
}

void applyShapeStyle(BoardGlobals& board, const StyleRecord& style)
{
    applyStyle(board.compositeBoard, style);
}

void saveMainBoard(BoardGlobals& board)
{
    board.savedBoard.copyAll(board.mainBoard);
}

void showSavedBoard(BoardGlobals& board)
{
    board.mainBoard.copyAll(board.savedBoard);
    notifyMainBoardChanged(board);
}

void saveCompositeBoard(BoardGlobals& board)
{
    board.savedBoard.copyAll(board.compositeBoard);
}

void restoreCompositeBoard(BoardGlobals& board)
{
    board.compositeBoard.copyAll(board.savedBoard);
}

void showCompositeBoard(BoardGlobals& board)
{
    board.mainBoard.copyAll(board.compositeBoard);
    board.previewDrawn = true;
    notifyMainBoardChanged(board);
}

void resizeWorkBoards(BoardGlobals& board)
{
    board.compositeBoard.resize(board.mainBoard.width(), board.mainBoard.height());
    board.savedBoard.resize(board.mainBoard.width(), board.mainBoard.height());
}

void unloadShapePictures(BoardGlobals& board)
{
    for (const ShapeRecord& shape : board.shapeList)
        if (holdsPicture(shape))
            board.pictures.release(shape.picture);
}
