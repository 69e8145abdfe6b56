// SPDX-License-Identifier: GPL-3.0-or-later
// The board's state: the main board 主画板, its five hidden work boards, the shape list
// with its selection, the shape clipboard and the pictures the shapes show, and the
// small operations every board tool shares on them.
#pragma once

#include "board/shape.h"
#include "board/tool_options.h"
#include "board/tool_timers.h"
#include "codec/picture_store.h"
#include "platform/canvas.h"

#include <QList>
#include <QPoint>

#include <array>
#include <functional>
#include <memory>

class BoardTool;
class Settings;

// The size 主画板 has when the main window is made.
inline constexpr int kMainBoardWidth = 672;
inline constexpr int kMainBoardHeight = 435;

// The background that marks "nothing drawn here" on the work boards.
inline constexpr Colour kEmptyBoardColour = 0xEBEBEB;

// Whether addShape takes a new hold on the picture or takes over the caller's.
enum class PictureHold {
    Retain, // the caller keeps its own hold (a copy of a shape that is held elsewhere)
    Adopt,  // the caller hands over the hold it got from PictureStore::load/add
};

struct BoardGlobals {
    Canvas mainBoard{kMainBoardWidth, kMainBoardHeight}; // 主画板's picture and style
    Canvas compositeBoard; // every shape is composed here, then shown
    Canvas savedBoard;     // the board without the shape being dragged
    Canvas scratchBoard;   // cutting and snapshots, on kEmptyBoardColour
    Canvas rasterBoard;    // rasterising a partly erased shape
    Canvas hitTestBoard;   // one shape at a time for the hit test, on kEmptyBoardColour

    PictureStore pictures;
    ShapeList shapeList;
    qint32 selectedShape = 0;   // 1-based, 0 for none
    bool previewDrawn = false;  // 主画板 shows a preview since the last press
    qint32 cornerWidth = 10;    // corners of new rounded rectangles
    qint32 cornerHeight = 10;
    ShapeRecord shapeClipboard; // holds its picture like a listed shape
    ToolOptions options;        // what the properties panel sets for the tools

    // Called after mainBoard's picture changed; the board widget repaints on it.
    std::function<void()> mainBoardChanged;

    Rect rubberBand;             // the dragged band; right == 0 means none
    QPoint placementPoint;       // last right press, where pasted shapes go

    // Selection handles: drawn on the screen overlay only, never into mainBoard's picture.
    Rect selectionRect;
    std::array<Rect, 8> handleRects{};
    bool handlesDrawn = false;   // the hit boxes are live
    bool handlesOnScreen = false;
    bool bandOnScreen = false;   // rubberBand is shown as a focus band
    // 主画板's pointer (a standard pointer number or one of the built-in cursors) and
    // the hook that shows it; the hook runs only when the number changes.
    qint32 boardPointer = 0;
    std::function<void(int pointer)> pointerChanged;
    // Asked to repaint the overlay after handlesOnScreen or bandOnScreen changed.
    std::function<void()> overlayChanged;

    // The timers a tool ticks with (ToolContext::timers).
    ToolTimers toolTimers;
    // The tool chosen on 工具条1 (board/tools/): nullptr until the first toolbar click.
    // Shared so that a tool that chooses another one outlives its own handler.
    std::shared_ptr<BoardTool> tool;
    qint32 toolIndex = -1;       // its button
    qint32 previousToolIndex = 0; // the last tool chosen that is not handed back (colour pick)
    // The "文字" shape reopened in the text box: its position when reopened and the
    // record as it was, so a commit finds it again (or finds it gone) after the list changed.
    qint32 editedTextShape = 0;
    ShapeRecord editedTextRecord;

    // Appends a shape at the top.
    void addShape(const ShapeRecord& shape, PictureHold hold = PictureHold::Retain);
    // The shape becomes number index (an index outside 1 .. count appends).
    void insertShape(int index, const ShapeRecord& shape, PictureHold hold = PictureHold::Retain);
    // Removes shape index and releases its picture; nothing for an invalid index.
    void removeShape(int index);
    // Removes every shape, releasing each picture once.
    void clearShapes();
    // The clipboard takes a copy (and a hold on its picture) and lets the old one go.
    void setShapeClipboard(const ShapeRecord& shape);
    // Back to a fresh record.
    void clearShapeClipboard();
};

// Tells the widget that mainBoard's picture changed.
void notifyMainBoardChanged(BoardGlobals& board);

// The created event's work boards: compositeBoard, savedBoard, scratchBoard, rasterBoard
// and hitTestBoard, in that order, each a copy of mainBoard's size and style on its
// background; scratchBoard and hitTestBoard then get kEmptyBoardColour.
void createWorkBoards(BoardGlobals& board);

// The created event's drawing defaults from section "绘图": pen width, pen colour, brush
// colour, text colour, font size and background colour onto mainBoard, the text box hook
// with the font size and text colour, then the same six values onto compositeBoard.
// Both boards are cleared to the new background.
void applyDrawingDefaults(BoardGlobals& board, const Settings& settings,
                          const std::function<void(int fontSize, Colour textColour)>& textBoxHook = {});

// The style mainBoard has now; new shapes take it.
StyleRecord readBoardStyle(const BoardGlobals& board);
// Puts a shape's style onto compositeBoard before the shape is drawn there.
void applyShapeStyle(BoardGlobals& board, const StyleRecord& style);

// Whole-board copies at (0, 0), unstretched.
void saveMainBoard(BoardGlobals& board);          // mainBoard -> savedBoard
void showSavedBoard(BoardGlobals& board);         // savedBoard -> mainBoard
void saveCompositeBoard(BoardGlobals& board);     // compositeBoard -> savedBoard
void restoreCompositeBoard(BoardGlobals& board);  // savedBoard -> compositeBoard
void showCompositeBoard(BoardGlobals& board);     // compositeBoard -> mainBoard; sets previewDrawn

// compositeBoard, then savedBoard, take mainBoard's size (cleared to their background).
void resizeWorkBoards(BoardGlobals& board);

// Releases the picture of every "图片" shape once. The numbers stay in the records: the
// caller replaces the list right after with ShapeList::clear (not clearShapes).
void unloadShapePictures(BoardGlobals& board);
