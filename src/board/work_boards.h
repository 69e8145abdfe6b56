// SPDX-License-Identifier: GPL-3.0-or-later
// The board's canvases: the main board 主画板 the user sees and its five hidden work
// boards, with the whole-board copies between them and the drawing defaults they start with.
#pragma once

#include "board/shape.h"
#include "platform/canvas.h"
#include "platform/life_mark.h"

#include <QSize>

#include <functional>
#include <memory>

class BoardSizeAsks;
class FrameShowing;
class Settings;

// The size 主画板 has when the main window is made.
inline constexpr int kMainBoardWidth = 672;
inline constexpr int kMainBoardHeight = 435;

// The background that marks "nothing drawn here" on the work boards.
inline constexpr Colour kEmptyBoardColour = 0xEBEBEB;

struct WorkBoards {
    Canvas mainBoard{kMainBoardWidth, kMainBoardHeight}; // 主画板's picture and style
    Canvas compositeBoard;                               // every shape is composed here, then shown
    Canvas savedBoard;                                   // the board without the shape being dragged
    Canvas scratchBoard;                                 // cutting and snapshots, on kEmptyBoardColour
    Canvas rasterBoard;                                  // rasterising a partly erased shape
    Canvas hitTestBoard;                                 // one shape at a time for the hit test, on kEmptyBoardColour

    bool previewDrawn = false; // 主画板 shows a preview since the last press

    // Called after mainBoard's picture changed; the board widget repaints on it.
    std::function<void()> mainBoardChanged;

    // The frames asked to be shown and not yet in place (see board/frame_display.h); they
    // watch this, and the store and document they go from and into.
    std::shared_ptr<FrameShowing> showing;
    LifeMark life;
    // The board size asked for and not yet in place (see board/board_size_asks.h).
    std::shared_ptr<BoardSizeAsks> sizeAsks;
};

// Tells the widget that mainBoard's picture changed.
void notifyMainBoardChanged(WorkBoards& canvases);

// What a file of the frames takes from 主画板: the size of its picture and its background.
struct BoardLook {
    QSize size;
    Colour background = 0;
};
inline BoardLook boardLookOf(const WorkBoards& canvases)
{
    return {QSize(canvases.mainBoard.width(), canvases.mainBoard.height()), canvases.mainBoard.backgroundColour()};
}

// The created event's work boards: compositeBoard, savedBoard, scratchBoard, rasterBoard
// and hitTestBoard, in that order, each a copy of mainBoard's size and style on its
// background; scratchBoard and hitTestBoard then get kEmptyBoardColour.
void createWorkBoards(WorkBoards& canvases);

// The created event's drawing defaults from section "绘图": pen width, pen colour, brush
// colour, text colour, font size and background colour onto mainBoard, the text box hook
// with the font size and text colour, then the same six values onto compositeBoard.
// Both boards are cleared to the new background.
void applyDrawingDefaults(WorkBoards& canvases, const Settings& settings,
                          const std::function<void(int fontSize, Colour textColour)>& textBoxHook = {});

// The style mainBoard has now; new shapes take it.
StyleRecord readBoardStyle(const WorkBoards& canvases);
// Puts a shape's style onto compositeBoard before the shape is drawn there.
void applyShapeStyle(WorkBoards& canvases, const StyleRecord& style);

// Whole-board copies at (0, 0), unstretched.
void saveMainBoard(WorkBoards& canvases);         // mainBoard -> savedBoard
void showSavedBoard(WorkBoards& canvases);        // savedBoard -> mainBoard
void saveCompositeBoard(WorkBoards& canvases);    // compositeBoard -> savedBoard
void restoreCompositeBoard(WorkBoards& canvases); // savedBoard -> compositeBoard
void showCompositeBoard(WorkBoards& canvases);    // compositeBoard -> mainBoard; sets previewDrawn

// compositeBoard, then savedBoard, take mainBoard's size (cleared to their background).
void resizeWorkBoards(WorkBoards& canvases);

// The memory of 主画板 and the work boards resizeWorkBoards resizes, for a size they are to
// take: made on a job's worker, so that the window's thread does not wait for the pages of
// a large board (Canvas::pictureMemory).
struct BoardMemory {
    QImage main, composite, saved;
};
BoardMemory boardMemory(QSize size);
// mainBoard takes `size`, and the work boards follow as with resizeWorkBoards, in `memory`
// when it was made for that size.
void resizeBoards(WorkBoards& canvases, QSize size, BoardMemory memory);
