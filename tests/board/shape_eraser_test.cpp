// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/render.h"
#include "board/shape_eraser.h"
#include "board_fixture.h"

#include <functional>

namespace {

struct Eraser : SmallBoard {};

TEST_F(Eraser, InsideIsDeletedOutsideIsLeftAlone)
{
    board.document.addShape(makeShape(kKindRectangle, Rect{10, 10, 20, 20}));
    board.document.addShape(makeShape(kKindRectangle, Rect{50, 40, 60, 50}));
    eraseShapesInRect(board.document, board.canvases, Rect{5, 5, 25, 25}, EraseMode::All);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{50, 40, 60, 50}));
    EXPECT_EQ(board.document.shapeList.at(1).kind, kKindRectangle);
}

TEST_F(Eraser, BoxContactWithoutPixelsKeepsTheVectorShape)
{
    ShapeRecord ring = makeShape(kKindEllipse, Rect{0, 0, 60, 60});
    ring.style.brushType = 0; // hollow
    board.document.addShape(ring);
    eraseShapesInRect(board.document, board.canvases, Rect{25, 25, 35, 35}, EraseMode::All);
    EXPECT_EQ(board.document.shapeList.at(1).kind, kKindEllipse);
}

TEST_F(Eraser, ALineErasedAtOneEndShrinksAndBecomesAPicture)
{
    board.document.addShape(makeShape(kKindLine, Rect{10, 30, 50, 32}));
    eraseShapesInRect(board.document, board.canvases, Rect{40, 20, 60, 40}, EraseMode::All);
    const ShapeRecord& shape = board.document.shapeList.at(1);
    EXPECT_EQ(shape.kind, kKindPicture);
    EXPECT_EQ(shape.rect, (Rect{10, 30, 39, 32}));
    EXPECT_EQ(firstPoint(shape).x(), int(kEmptyBoardColour));
    ASSERT_NE(board.document.pictures.picture(shape.picture), nullptr);
    EXPECT_EQ(board.document.pictures.size(shape.picture), QSize(29, 2));
}

TEST_F(Eraser, FrameBackgroundKeepsItsMarkerOrGoesWhenCovered)
{
    ShapeRecord frame = makeShape(kKindPicture, Rect{0, 0, 4, 2}, QPoint(0, frameBackgroundMarker));
    frame.picture = board.document.pictures.add(blackWhitePicture());
    board.document.addShape(frame, PictureHold::Adopt);
    eraseShapesInRect(board.document, board.canvases, Rect{0, 0, 1, 1}, EraseMode::All);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    EXPECT_TRUE(isFrameBackground(board.document.shapeList.at(1)));
    EXPECT_NE(board.document.shapeList.at(1).picture, frame.picture);
    EXPECT_EQ(board.document.pictures.picture(frame.picture), nullptr); // the old picture was let go
    eraseShapesInRect(board.document, board.canvases, Rect{0, 0, 10, 10}, EraseMode::All);
    EXPECT_TRUE(board.document.shapeList.isEmpty());
    EXPECT_EQ(board.document.pictures.liveCount(), 0);
}

// A picture whose every pixel differs from its neighbours, so a stretch or shift shows.
QImage gradientPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 2, 40));
    return image;
}

// A shape reaching past the board, partly erased: what is left of it on the board stays
// exactly where it was, and the part off the board is transparent in its picture.
TEST_F(Eraser, ShapesReachingPastTheBoardKeepTheirPixelsInPlace)
{
    const auto frameBackground = [](BoardDocument& d) {
        ShapeRecord frame = makeShape(kKindPicture, Rect{0, 0, 120, 90}, QPoint(0, frameBackgroundMarker));
        frame.picture = d.pictures.add(gradientPicture(120, 90));
        return frame;
    };
    const struct {
        const char* what;
        std::function<ShapeRecord(BoardDocument&)> make;
        Rect erased;
    } cases[] = {
        {"line past the right edge",
         [](BoardDocument&) {
             return makeShape(kKindLine, Rect{10, 10, 150, 50});
         },
         Rect{20, 0, 30, 60}},
        {"frame background larger than the board", frameBackground, Rect{30, 20, 50, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        board.document.clearShapes();
        board.document.addShape(c.make(board.document), PictureHold::Adopt);
        redrawShapes(board.document, board.canvases);
        const QImage before = board.canvases.mainBoard.image();
        ASSERT_GT(pixelsOtherThan(board.canvases.mainBoard, kWhite), 0);

        eraseShapesInRect(board.document, board.canvases, c.erased, EraseMode::All);
        ASSERT_EQ(board.document.shapeList.count(), 1);
        const ShapeRecord& shape = board.document.shapeList.at(1);
        ASSERT_EQ(shape.kind, kKindPicture);
        redrawShapes(board.document, board.canvases);
        int moved = 0;
        for (int y = 0; y < board.canvases.mainBoard.height(); ++y)
            for (int x = 0; x < board.canvases.mainBoard.width(); ++x) {
                const bool erased =
                    x >= c.erased.left && x < c.erased.right && y >= c.erased.top && y < c.erased.bottom;
                const Colour want = erased ? kWhite : fromQRgb(before.pixel(x, y));
                moved += board.canvases.mainBoard.pixel(x, y) != want;
            }
        EXPECT_EQ(moved, 0);

        // The picture covers the shape's whole rect; off the board it is the transparent colour.
        const QImage* picture = board.document.pictures.picture(shape.picture);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->size(), QSize(shape.rect.right - shape.rect.left, shape.rect.bottom - shape.rect.top));
        const QPoint offBoard(board.canvases.mainBoard.width() + 5 - shape.rect.left, 5);
        EXPECT_EQ(fromQRgb(picture->pixel(offBoard)), Colour(firstPoint(shape).x()));
    }
}

TEST_F(Eraser, ModeZeroLeavesTheTopShape)
{
    board.document.addShape(makeShape(kKindRectangle, Rect{10, 10, 20, 20}));
    board.document.addShape(makeShape(kKindRectangle, Rect{10, 10, 20, 20}));
    eraseShapesInRect(board.document, board.canvases, Rect{0, 0, 30, 30}, EraseMode::AllButTop);
    EXPECT_EQ(board.document.shapeList.count(), 1);
}

TEST_F(Eraser, HostileRectanglesStayCheap)
{
    board.document.addShape(makeShape(kKindRectangle, Rect{10, 10, 20, 20}));
    eraseShapesInRect(board.document, board.canvases, Rect{2000000000, 2000000000, -2000000000, -2000000000},
                      EraseMode::All);
    eraseShapesInRect(board.document, board.canvases, Rect{-2000000000, 15, 2000000000, 16}, EraseMode::All);
    EXPECT_LE(board.canvases.scratchBoard.width(), board.canvases.compositeBoard.width());
    ASSERT_EQ(board.document.shapeList.count(), 1);
    EXPECT_EQ(board.document.shapeList.at(1).kind, kKindPicture); // row 15 crossed its outline

    // A shape no picture can hold keeps its part on the board, unstretched.
    board.document.clearShapes();
    board.document.addShape(makeShape(kKindLine, Rect{-2000000000, 10, 2000000000, 50}));
    eraseShapesInRect(board.document, board.canvases, Rect{30, 0, 40, 60}, EraseMode::All);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    const ShapeRecord& line = board.document.shapeList.at(1);
    EXPECT_EQ(line.rect, (Rect{0, 10, 80, 50}));
    EXPECT_EQ(board.document.pictures.size(line.picture), QSize(80, 40));
}

} // namespace
