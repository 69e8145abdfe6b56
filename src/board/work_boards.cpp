// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/work_boards.h"

#include "core/settings.h"
#include "platform/text_number.h"

void notifyMainBoardChanged(WorkBoards& canvases)
{
    if (canvases.mainBoardChanged)
        canvases.mainBoardChanged();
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

void createWorkBoards(WorkBoards& canvases)
{
    copyBoard(canvases.compositeBoard, canvases.mainBoard);
    copyBoard(canvases.savedBoard, canvases.mainBoard);
    copyBoard(canvases.scratchBoard, canvases.mainBoard);
    copyBoard(canvases.rasterBoard, canvases.mainBoard);
    copyBoard(canvases.hitTestBoard, canvases.mainBoard);
    setEmptyBackground(canvases.hitTestBoard);
    setEmptyBackground(canvases.scratchBoard);
}

void applyDrawingDefaults(WorkBoards& canvases, const Settings& settings,
                          const std::function<void(int fontSize, Colour textColour)>& textBoxHook)
{
    auto read = [&settings](const char* key, const char* defaultText) {
        return textToInt(settings.readDrawingSetting(QString::fromUtf8(key), QString::fromUtf8(defaultText)));
    };

    Canvas& main = canvases.mainBoard;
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

    Canvas& composite = canvases.compositeBoard;
    composite.setPenWidth(main.penWidth());
    composite.setPenColour(main.penColour());
    composite.setBrushColour(main.brushColour());
    composite.setTextColour(main.textColour());
    CanvasFont compositeFont = composite.font();
    compositeFont.size = main.font().size;
    composite.setFont(compositeFont);
    composite.setBackgroundColour(main.backgroundColour());
    composite.clear();

    notifyMainBoardChanged(canvases);
}

StyleRecord readBoardStyle(const WorkBoards& canvases)
{
    return styleOf(canvases.mainBoard);
}

void applyShapeStyle(WorkBoards& canvases, const StyleRecord& style)
{
    applyStyle(canvases.compositeBoard, style);
}

void saveMainBoard(WorkBoards& canvases)
{
    canvases.savedBoard.copyAll(canvases.mainBoard);
}

void showSavedBoard(WorkBoards& canvases)
{
    canvases.mainBoard.copyAll(canvases.savedBoard);
    notifyMainBoardChanged(canvases);
}

void saveCompositeBoard(WorkBoards& canvases)
{
    canvases.savedBoard.copyAll(canvases.compositeBoard);
}

void restoreCompositeBoard(WorkBoards& canvases)
{
    canvases.compositeBoard.copyAll(canvases.savedBoard);
}

void showCompositeBoard(WorkBoards& canvases)
{
    canvases.mainBoard.copyAll(canvases.compositeBoard);
    canvases.previewDrawn = true;
    notifyMainBoardChanged(canvases);
}

BoardMemory boardMemory(QSize size)
{
    return {Canvas::pictureMemory(size.width(), size.height()), Canvas::pictureMemory(size.width(), size.height()),
            Canvas::pictureMemory(size.width(), size.height())};
}

void resizeBoards(WorkBoards& canvases, QSize size, BoardMemory memory)
{
    canvases.mainBoard.resize(size.width(), size.height(), std::move(memory.main));
    canvases.compositeBoard.resize(canvases.mainBoard.width(), canvases.mainBoard.height(),
                                   std::move(memory.composite));
    canvases.savedBoard.resize(canvases.mainBoard.width(), canvases.mainBoard.height(), std::move(memory.saved));
}

void resizeWorkBoards(WorkBoards& canvases)
{
    canvases.compositeBoard.resize(canvases.mainBoard.width(), canvases.mainBoard.height());
    canvases.savedBoard.resize(canvases.mainBoard.width(), canvases.mainBoard.height());
}
