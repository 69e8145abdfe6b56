// SPDX-License-Identifier: GPL-3.0-or-later
// Showing frames on the board: the chosen frame as the bottom shape under the user's
// shapes, or a frame as the board's whole picture.
#pragma once

#include <QByteArray>

struct BoardDocument;
struct BoardState;
struct FrameDocument;
struct WorkBoards;
class FrameListView;
class FrameStore;

// Frames are shown without being read or decoded on the window's thread: showing a frame
// asks for its picture, a thread of the board's reads and decodes it, and the board takes
// it once it is ready, in the order the frames were asked for (a later ask of the same kind
// replaces one not yet taken). Until then the board shows what it showed. Whatever takes
// the board's picture or shapes calls settleFrameShowing first.

// Puts frame n under the shapes: the bottom "图片" shape marked as the frame background,
// replacing the one there before, and the board redrawn. A frame that does not exist or
// cannot be read still replaces the old background: it shows nothing.
void setFrameBackgroundShape(FrameStore& store, BoardDocument& document, WorkBoards& canvases, int n);
// Shows frame n as the board's picture, without the shapes. Nothing for a frame that
// does not exist.
void showFramePicture(FrameStore& store, WorkBoards& canvases, int n);
// Puts every frame asked for in place now, waiting for those still being read.
void settleFrameShowing(WorkBoards& canvases);
// Whether a frame asked for is not in place yet.
bool frameShowingPending(const WorkBoards& canvases);
// The frame list's current row changed: that frame becomes the current frame and goes
// under the shapes, and the panel's status says so. Returns the frame's number, 0 for
// no row or a row left from before a recording (nothing changes then).
int showSelectedFrame(FrameDocument& frames, BoardDocument& document, WorkBoards& canvases, FrameListView& view);
// The board's picture (background and shapes) as BMP bytes, the handles removed first and
// the frames asked for in place.
QByteArray boardPictureForFrame(BoardState& board);
// The board lets go of the frame it showed: the main board is emptied, and the
// composite board drops it too (or the next redraw would bring it back under the shapes).
void clearBoardPicture(WorkBoards& canvases);
