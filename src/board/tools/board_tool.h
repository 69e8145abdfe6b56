// SPDX-License-Identifier: GPL-3.0-or-later
// One tool of 工具条1 on the board: the interface every tool implements, and the mouse
// state each tool keeps for itself.
#pragma once

#include "board/board_host.h"
#include "board/board_state.h"
#include "board/handles.h"
#include "board/key_state.h"

#include <QPoint>

#include <memory>
#include <optional>

// Where a tool's gesture is.
enum class MouseState {
    Up = 0,      // no gesture under way
    Held = 1,    // the left button is held, or a polygon is under way
    Resting = 2, // the polygon's pointer rests on its last vertex
};

// What a tool works on: the board's shared state and the window's seams.
struct ToolContext {
    BoardState& board;
    BoardHost& host;

    // The board's timers: a tool that needs time starts one of them by name, with itself
    // as the owner (weak_from_this) and a tick that calls it back with this context.
    ToolTimers& timers() const { return board.tools.timers; }
};

// Shared from itself so that the timers it starts tick only while it lives.
class BoardTool : public std::enable_shared_from_this<BoardTool> {
public:
    virtual ~BoardTool() = default;

    // The toolbar chose this tool; runs on every click of its button.
    virtual void begin(ToolContext c) { (void)c; }
    // The toolbar chose another tool.
    virtual void end(ToolContext c) { (void)c; }
    // The left button went down on the board; by default the gesture starts (startGesture).
    virtual void press(ToolContext c, QPoint at, KeyState keys);
    // The pointer moved while a gesture is under way.
    virtual void move(ToolContext c, QPoint at, KeyState keys) { (void)c, (void)at, (void)keys; }
    // The left button came up; by default the gesture ends and its preview is forgotten.
    virtual void release(ToolContext c, QPoint at, KeyState keys);
    // The right button went down: ends the gesture, or opens the pop-up menu when none is held.
    virtual void rightPress(ToolContext c, QPoint at);
    // The pointer moved with no gesture under way.
    virtual void hover(ToolContext c, QPoint at, KeyState keys);
    // The board's pointer while this tool is over the empty board.
    virtual int cursor() const = 0;
    // True for a tool the shape selection survives being chosen (select, crop).
    virtual bool keepsSelection() const { return false; }
    // True for a tool that gives the board back to the tool chosen before it (colour pick).
    virtual bool handsBack() const { return false; }

    // The left button went down: remembers the press point, then runs press.
    void leftDown(ToolContext c, QPoint at, KeyState keys);
    // The left button came up: lets the grabbed handle go, then runs release.
    void leftUp(ToolContext c, QPoint at, KeyState keys);
    MouseState mouseState() const { return mouseState_; }
    // The selection handle (or 文字框 handle) the held press took.
    Handle grabbedHandle() const { return grabbed_; }

protected:
    // The start every gesture shares: 主画板 is saved, or, while 文字框 is shown, a press
    // on one of its handles grabs it; the gesture is held, with no preview and no band yet.
    void startGesture(ToolContext c, QPoint at);
    // Forgets the preview of the gesture; true when one was drawn.
    static bool dropPreview(WorkBoards& canvases);
    // A right press while the gesture is held and a preview is drawn.
    virtual void stopHeldGesture(ToolContext c);

    MouseState mouseState_ = MouseState::Up;
    QPoint dragStart_;              // the press point, last vertex or previous drag step
    Handle grabbed_ = Handle::None; // the handle the press took
    QPoint grabOffset_;             // from the grabbed 文字框 edge to the press point
    QPoint boxCorner_;              // 文字框's bottom-right corner when its handle was grabbed
};

// The text box's rectangle (left, top, left + width, top + height) while it is shown.
std::optional<Rect> textBoxRect(const BoardTextBox& host);
// Draws the selection handles, around the text box while it is shown.
void drawHandles(BoardOverlay& overlay, const BoardTextBox& host);
// Clears the part of an area that lies on a board to the board's background colour.
void clearArea(Canvas& canvas, const Rect& area);
// Takes the handles and band off the screen and repaints the board.
void repaintBoard(WorkBoards& canvases, BoardOverlay& overlay);
// rubberBand becomes the normalised band between the points and shows.
void showBand(BoardOverlay& overlay, QPoint from, QPoint to);
// The band is over, whether or not it did its work: off the screen and forgotten, so
// that no later click acts on it.
void endBand(BoardOverlay& overlay);
