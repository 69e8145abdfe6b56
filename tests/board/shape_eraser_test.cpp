// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/shape_eraser.h"
#include "board_fixture.h"

namespace {

struct Eraser : SmallBoard {};

TEST_F(Eraser, InsideIsDeletedOutsideIsLeftAlone)
{
    board.addShape(makeShape(kKindRectangle, Rect{10, 10, 20, 20}));
    board.addShape(makeShape(kKindRectangle, Rect{50, 40, 60, 50}));
    eraseShapesInRect(board, Rect{5, 5, 25, 25}, EraseMode::All);
    ASSERT_EQ(board.shapeList.count(), 1);
    EXPECT_EQ(board.shapeList.at(1).rect, (Rect{50, 40, 60, 50}));
    EXPECT_EQ(board.shapeList.at(1).kind, kKindRectangle);
}

TEST_F(Eraser, BoxContactWithoutPixelsKeepsTheVectorShape)
{
    ShapeRecord ring = makeShape(kKindEllipse, Rect{0, 0, 60, 60});
    ring.style.brushType = 0; // hollow
    board.addShape(ring);
    eraseShapesInRect(board, Rect{25, 25, 35, 35}, EraseMode::All);
    EXPECT_EQ(board.shapeList.at(1).kind, kKindEllipse);
}

TEST_F(Eraser, ALineErasedAtOneEndShrinksAndBecomesAPicture)
{
    board.addShape(makeShape(kKindLine, Rect{10, 30, 50, 32}));
    eraseShapesInRect(board, Rect{40, 20, 60, 40}, EraseMode::All);
    const ShapeRecord& shape = board.shapeList.at(1);
    EXPECT_EQ(shape.kind, kKindPicture);
    EXPECT_EQ(shape.rect, (Rect{10, 30, 39, 32}));
    EXPECT_EQ(firstPoint(shape).x(), int(kEmptyBoardColour));
    ASSERT_NE(board.pictures.picture(shape.picture), nullptr);
    EXPECT_EQ(board.pictures.size(shape.picture), QSize(29, 2));
}

TEST_F(Eraser, FrameBackgroundKeepsItsMarkerOrGoesWhenCovered)
{
    ShapeRecord frame = makeShape(kKindPicture, Rect{0, 0, 4, 2}, QPoint(0, frameBackgroundMarker));
    frame.picture = board.pictures.add(blackWhitePicture());
    board.addShape(frame, PictureHold::Adopt);
    eraseShapesInRect(board, Rect{0, 0, 1, 1}, EraseMode::All);
    ASSERT_EQ(board.shapeList.count(), 1);
    EXPECT_TRUE(isFrameBackground(board.shapeList.at(1)));
    EXPECT_NE(board.shapeList.at(1).picture, frame.picture);
    EXPECT_EQ(board.pictures.picture(frame.picture), nullptr); // the old picture was let go
    eraseShapesInRect(board, Rect{0, 0, 10, 10}, EraseMode::All);
    EXPECT_TRUE(board.shapeList.isEmpty());
    EXPECT_EQ(board.pictures.liveCount(), 0);
}

TEST_F(Eraser, ModeZeroLeavesTheTopShape)
{
    board.addShape(makeShape(kKindRectangle, Rect{10, 10, 20, 20}));
    board.addShape(makeShape(kKindRectangle, Rect{10, 10, 20, 20}));
    eraseShapesInRect(board, Rect{0, 0, 30, 30}, EraseMode::AllButTop);
    EXPECT_EQ(board.shapeList.count(), 1);
}

TEST_F(Eraser, HostileRectanglesStayCheap)
{
    board.addShape(makeShape(kKindRectangle, Rect{10, 10, 20, 20}));
    eraseShapesInRect(board, Rect{2000000000, 2000000000, -2000000000, -2000000000}, EraseMode::All);
    eraseShapesInRect(board, Rect{-2000000000, 15, 2000000000, 16}, EraseMode::All);
    EXPECT_LE(board.scratchBoard.width(), board.compositeBoard.width());
    ASSERT_EQ(board.shapeList.count(), 1);
    EXPECT_EQ(board.shapeList.at(1).kind, kKindPicture); // row 15 crossed its outline
}

} // namespace
