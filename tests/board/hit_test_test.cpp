// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/hit_test.h"
#include "board_fixture.h"

namespace {

struct HitTest : SmallBoard {
    int add(const ShapeRecord& shape)
    {
        board.document.addShape(shape);
        return board.document.shapeList.count();
    }
};

TEST_F(HitTest, BoxKindsAreHitAnywhereInTheirBox)
{
    ShapeRecord hollow = makeShape(kKindRectangle, Rect{10, 10, 30, 30});
    hollow.style.brushType = 0;
    const int rect = add(hollow);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 20, 20), rect);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 30, 30), rect); // all four edges count
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 31, 20), 0);

    ShapeRecord text = makeShape(kKindText, Rect{40, 40, 70, 55});
    text.text = QStringLiteral("a");
    const int t = add(text);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 68, 53), t);
}

TEST_F(HitTest, EllipseCornerFallsThroughToTheShapeBelow)
{
    const int below = add(makeShape(kKindRectangle, Rect{0, 0, 40, 40}));
    const int ellipse = add(makeShape(kKindEllipse, Rect{0, 0, 40, 40}));
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 20, 20), ellipse);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 1, 1), below);
}

TEST_F(HitTest, LinesAreHitOnTheirPixelsOnly)
{
    const int line = add(makeShape(kKindLine, Rect{10, 10, 30, 30}));
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 15, 15), line);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 25, 12), 0);
    // A flipped line runs from the top-right corner.
    const int flipped = add(makeShape(kKindLine, Rect{40, 10, 60, 30}, QPoint(1, 0)));
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 55, 15), flipped);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 45, 15), 0);
    // A horizontal line has no height: its whole row hits.
    const int flat = add(makeShape(kKindLine, Rect{0, 50, 20, 50}));
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 7, 50), flat);
}

TEST_F(HitTest, FreehandUsesItsPenWidthAndTheBoardKeepsIt)
{
    ShapeRecord stroke = makeShape(kKindFreehand, Rect{10, 10, 40, 40});
    stroke.points = {QPoint(10, 10), QPoint(40, 10)};
    stroke.style.penWidth = 9;
    const int s = add(stroke);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 25, 13), s); // within the wide pen
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 25, 30), 0);
    EXPECT_EQ(board.canvases.hitTestBoard.penWidth(), 9);
}

TEST_F(HitTest, TransparentPicturePixelsFallThrough)
{
    const int below = add(makeShape(kKindRectangle, Rect{0, 0, 8, 4}));
    ShapeRecord picture = makeShape(kKindPicture, Rect{0, 0, 8, 4}, QPoint(int(kWhite), 0));
    picture.picture = board.document.pictures.add(blackWhitePicture());
    const int top = add(picture);
    board.document.pictures.release(picture.picture);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 1, 1), top);   // black half
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 6, 1), below); // white is transparent
    // The right edge lies outside the picture: a hit.
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 8, 2), top);
}

TEST_F(HitTest, FrameBackgroundIsNeverHit)
{
    ShapeRecord frame = makeShape(kKindPicture, Rect{0, 0, 80, 60}, QPoint(0, frameBackgroundMarker));
    frame.picture = board.document.pictures.add(blackWhitePicture());
    add(frame);
    board.document.pictures.release(frame.picture);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 5, 5), 0);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 79, 59), 0);
}

TEST_F(HitTest, HugeShapesProbeOnlyOnePixel)
{
    ShapeRecord ellipse = makeShape(kKindEllipse, Rect{-2000000000, -2000000000, 2000000000, 2000000000});
    const int e = add(ellipse);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 0, 0), e);
    EXPECT_EQ(board.canvases.hitTestBoard.size(), QSize(1, 1));
    ShapeRecord inverted = makeShape(kKindLine, Rect{70, 50, 10, 10}); // stored inside out
    board.document.clearShapes();
    const int l = add(inverted);
    EXPECT_EQ(hitTestShapes(board.document, board.canvases, 10, 10), l);
}

} // namespace
