// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/render.h"
#include "board_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ArrowCase {
    int x0, y0, dx, dy;
    QPoint tip, barb1, barb2;
};

class ArrowHead : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ArrowHead, BarbsLieTenPixelsFromTheTipAtThirtyDegrees)
{
    const ArrowCase& c = GetParam();
    const auto head = arrowHeadPoints(c.x0, c.y0, c.dx, c.dy);
    EXPECT_EQ(head[0], c.tip);
    EXPECT_EQ(head[1], c.barb1);
    EXPECT_EQ(head[2], c.barb2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrowHead,
                         ::testing::Values(
                             // Zero length: back vector (0, 0) still gives a head.
                             ArrowCase{50, 50, 0, 0, {50, 50}, {55, 45}, {45, 55}},
                             ArrowCase{0, 0, 100, 0, {100, 0}, {91, 5}, {91, -5}},
                             ArrowCase{0, 0, 0, 100, {0, 100}, {-5, 91}, {5, 91}},
                             ArrowCase{0, 0, 100, 100, {100, 100}, {90, 97}, {97, 90}},
                             ArrowCase{0, 0, 30, -40, {30, -40}, {29, -30}, {21, -36}},
                             ArrowCase{0, 0, -100, 0, {-100, 0}, {-91, -5}, {-91, 5}},
                             // Coordinates at the edge of the 32-bit range do not overflow.
                             ArrowCase{2147483600, 0, 40, 0, {2147483640, 0}, {2147483631, 5}, {2147483631, -5}}));

TEST(ArrowHeadDrawing, FillsTheTriangleAndNothingElse)
{
    Canvas canvas(130, 120);
    canvas.setPenColour(kRed);
    canvas.setBrushColour(kBlue);
    drawArrowHead(canvas, 10, 60, 100, 0); // tip (110, 60), barbs (101, 65) and (101, 55)

    EXPECT_EQ(canvas.pixel(105, 60), kBlue);  // inside
    EXPECT_NE(canvas.pixel(110, 60), kWhite); // the tip is part of the outline
    EXPECT_EQ(canvas.pixel(109, 56), kWhite); // in the bounding box, outside the triangle
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (x < 101 || x > 110 || y < 55 || y > 65) {
                ASSERT_EQ(canvas.pixel(x, y), kWhite) << x << "," << y;
            }
        }
    }
}

TEST(ArcFunctions, SnapWithinTheToleranceAndUseTheFixedConstants)
{
    EXPECT_EQ(arcSin(-1.0), -1.57079632675);
    EXPECT_EQ(arcSin(1.0 - 0.5e-7), 1.57079632675);
    EXPECT_EQ(arcCos(-1.0 + 0.5e-7), 3.1415926535);
    EXPECT_EQ(arcCos(1.0), 0.0);
    // Just outside the tolerance the formula answers (and is finite).
    EXPECT_NE(arcSin(1.0 - 2e-7), 1.57079632675);
    EXPECT_TRUE(std::isfinite(arcSin(1.0 - 2e-7)));
    EXPECT_DOUBLE_EQ(arcSin(0.5), std::asin(0.5));
    EXPECT_DOUBLE_EQ(arcCos(0.5), std::acos(0.5));
    EXPECT_DOUBLE_EQ(arcCos(0.0), 2.0 * std::atan(1.0));
}

struct LineCase {
    QPoint first;
    QPoint start, end;
};

class LineDirection : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineDirection, FirstPointPicksTheEnds)
{
    const LineCase& c = GetParam();
    const ShapeRecord line = makeShape(kKindLine, {10, 20, 50, 60}, c.first);
    const LineEnds ends = lineEnds(line);
    EXPECT_EQ(ends.start, c.start);
    EXPECT_EQ(ends.end, c.end);

    // Drawn from start to end: the start pixel is set, the end pixel is left out.
    Canvas canvas(70, 70);
    drawShape(canvas, line, PictureStore());
    EXPECT_EQ(canvas.pixel(c.start.x(), c.start.y()), kBlack);
    EXPECT_EQ(canvas.pixel(c.end.x(), c.end.y()), kWhite);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineDirection,
                         ::testing::Values(LineCase{{0, 0}, {10, 20}, {50, 60}}, LineCase{{1, 0}, {50, 20}, {10, 60}},
                                           LineCase{{1, 1}, {50, 60}, {10, 20}}, LineCase{{0, 1}, {10, 60}, {50, 20}},
                                           LineCase{{7, 7}, {10, 20}, {50, 60}}));

TEST(ArrowShape, DrawsItsHeadAtTheEndPoint)
{
    Canvas canvas(80, 80);
    canvas.setBrushColour(kBlue);
    // From (60, 40) to (10, 40): the head opens to the right of the tip at x = 10.
    drawShape(canvas, makeShape(kKindArrow, {10, 40, 60, 40}, {1, 0}), PictureStore());
    // Tip (10, 40), barbs (19, 35) and (19, 45); the head is drawn over the line.
    EXPECT_EQ(canvas.pixel(16, 40), kBlue);
    EXPECT_EQ(canvas.pixel(30, 40), kBlack);
    EXPECT_EQ(canvas.pixel(5, 40), kWhite); // nothing beyond the tip
}

struct RectangleCase {
    QPoint first;
    bool rounded;
};

class RectangleCorners : public ::testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleCorners, FirstPointXChoosesRoundedCorners)
{
    const RectangleCase& c = GetParam();
    Canvas drawn(40, 40);
    drawShape(drawn, makeShape(kKindRectangle, {5, 5, 35, 30}, c.first), PictureStore());

    Canvas expected(40, 40);
    if (c.rounded)
        expected.drawRoundedRectangle(5, 5, 35, 30, c.first.x(), c.first.y());
    else
        expected.drawRectangle(5, 5, 35, 30);
    EXPECT_EQ(drawn.image(), expected.image());
}

INSTANTIATE_TEST_SUITE_P(Cases, RectangleCorners,
                         ::testing::Values(RectangleCase{{0, 7}, false}, RectangleCase{{7, 0}, true},
                                           RectangleCase{{12, 12}, true}));

TEST(RectangleShape, RoundedCornerLeavesTheCornerPixelOut)
{
    Canvas canvas(40, 40);
    drawShape(canvas, makeShape(kKindRectangle, {5, 5, 35, 30}, {12, 12}), PictureStore());
    EXPECT_EQ(canvas.pixel(5, 5), kWhite);
    EXPECT_EQ(canvas.pixel(20, 5), kBlack);
}

TEST(Polyline, OnePointDrawsNothingThreePointsDrawTwoSegments)
{
    Canvas canvas(50, 50);
    ShapeRecord freehand = makeShape(kKindFreehand, {10, 10, 10, 10}, {10, 10});
    drawShape(canvas, freehand, PictureStore());
    EXPECT_EQ(pixelsOtherThan(canvas, kWhite), 0);

    ShapeRecord polygon = makeShape(kKindPolygon, {10, 10, 40, 40}, {10, 10});
    polygon.points << QPoint(40, 10) << QPoint(40, 40);
    drawShape(canvas, polygon, PictureStore());
    EXPECT_EQ(canvas.pixel(25, 10), kBlack);
    EXPECT_EQ(canvas.pixel(40, 25), kBlack);
    EXPECT_EQ(canvas.pixel(25, 25), kWhite); // no closing segment
    EXPECT_EQ(canvas.pixel(10, 25), kWhite);
}

TEST(UnknownKind, DrawsNothing)
{
    Canvas canvas(30, 30);
    for (const QString& kind : {QString(), QStringLiteral("方块")})
        drawShape(canvas, makeShape(kind, {0, 0, 20, 20}), PictureStore());
    EXPECT_EQ(pixelsOtherThan(canvas, kWhite), 0);
}

TEST(PictureShape, FirstPointXIsTheTransparentColour)
{
    PictureStore pictures;
    const int number = pictures.add(blackWhitePicture());
    ASSERT_NE(number, 0);

    struct Case {
        qint32 key;
        Colour left, right;
    };
    for (const Case& c : {Case{0, kBlack, kWhite}, Case{qint32(kWhite), kBlack, kRed}}) {
        Canvas canvas(20, 10);
        canvas.setBrushColour(kRed);
        canvas.setPenColour(kRed);
        canvas.drawRectangle(0, 0, 20, 10);
        ShapeRecord shape = makeShape(kKindPicture, {2, 2, 10, 6}, {c.key, 0}); // stretched 2x
        shape.picture = number;
        drawShape(canvas, shape, pictures);
        EXPECT_EQ(canvas.pixel(3, 3), c.left) << c.key;
        EXPECT_EQ(canvas.pixel(8, 5), c.right) << c.key;
        EXPECT_EQ(canvas.pixel(10, 3), kRed) << c.key; // right edge is exclusive
    }
}

TEST(PictureShape, UnknownPictureNumberDrawsNothing)
{
    Canvas canvas(20, 10);
    ShapeRecord shape = makeShape(kKindPicture, {0, 0, 20, 10});
    shape.picture = 12345;
    drawShape(canvas, shape, PictureStore());
    EXPECT_EQ(pixelsOtherThan(canvas, kWhite), 0);
}

using Redrawing = SmallBoard;

TEST_F(Redrawing, SkippingWithNothingSelectedFillsSavedBoardAndLeavesTheMainBoard)
{
    board.canvases.mainBoard.setPixel(1, 1, kGreen);
    const QImage before = board.canvases.mainBoard.image();
    board.document.addShape(makeShape(kKindRectangle, {10, 10, 30, 30}));
    board.document.selectedShape = 0;

    redrawShapes(board.document, board.canvases, ::Redraw::KeepSelectedOut);

    EXPECT_EQ(board.canvases.mainBoard.image(), before);
    EXPECT_FALSE(board.canvases.previewDrawn);
    EXPECT_EQ(board.canvases.savedBoard.pixel(10, 10), kBlack);
    EXPECT_EQ(board.canvases.savedBoard.pixel(1, 1), kWhite);
}

TEST_F(Redrawing, SkipsOnlyTheSelectedShapeAndDrawsEachInItsOwnStyle)
{
    ShapeRecord red = makeShape(kKindRectangle, {5, 5, 20, 20});
    red.style.penColor = qint32(kRed);
    ShapeRecord blue = makeShape(kKindEllipse, {40, 5, 70, 40});
    blue.style.brushColor = qint32(kBlue);
    board.document.addShape(red);
    board.document.addShape(blue);
    board.document.selectedShape = 2;

    redrawShapes(board.document, board.canvases, ::Redraw::KeepSelectedOut);
    EXPECT_EQ(board.canvases.savedBoard.pixel(5, 5), kRed);
    EXPECT_EQ(board.canvases.savedBoard.pixel(55, 22), kWhite);

    redrawShapes(board.document, board.canvases); // every shape, shown on the main board
    EXPECT_EQ(board.canvases.mainBoard.pixel(5, 5), kRed);
    EXPECT_EQ(board.canvases.mainBoard.pixel(55, 22), kBlue);
    EXPECT_TRUE(board.canvases.previewDrawn);
}

TEST_F(Redrawing, LaterShapesCoverEarlierOnes)
{
    ShapeRecord bottom = makeShape(kKindRectangle, {0, 0, 40, 40});
    bottom.style.brushColor = qint32(kRed);
    ShapeRecord top = makeShape(kKindRectangle, {10, 10, 30, 30});
    top.style.brushColor = qint32(kBlue);
    board.document.addShape(bottom);
    board.document.addShape(top);
    redrawShapes(board.document, board.canvases);
    EXPECT_EQ(board.canvases.mainBoard.pixel(20, 20), kBlue);
    EXPECT_EQ(board.canvases.mainBoard.pixel(5, 5), kRed);
}

TEST_F(Redrawing, PictureShapeKeepsTheStyleOfTheShapeBefore)
{
    // A picture shape does not apply its own style: compositeBoard keeps the style of
    // the shape before it.
    ShapeRecord red = makeShape(kKindLine, {0, 0, 10, 0});
    red.style.penColor = qint32(kRed);
    ShapeRecord picture = makeShape(kKindPicture, {20, 20, 24, 22});
    picture.style.penColor = qint32(kGreen);
    picture.picture = board.document.pictures.add(blackWhitePicture());
    board.document.addShape(red);
    board.document.addShape(picture, PictureHold::Adopt);
    redrawShapes(board.document, board.canvases);
    EXPECT_EQ(board.canvases.compositeBoard.penColour(), kRed);
    EXPECT_EQ(board.canvases.mainBoard.pixel(20, 20), kBlack);
}

using QuickDraw = SmallBoard;

TEST_F(QuickDraw, RoundedRectangleShowsSquareCornersUntilTheNextRedraw)
{
    board.document.addShape(makeShape(kKindRectangle, {10, 10, 40, 40}, {12, 12}));
    drawShapeOnMainBoard(board.document, board.canvases, 1);
    EXPECT_EQ(board.canvases.mainBoard.pixel(10, 10), kBlack);

    redrawShapes(board.document, board.canvases);
    EXPECT_EQ(board.canvases.mainBoard.pixel(10, 10), kWhite);
}

TEST_F(QuickDraw, UsesTheMainBoardStyleAndTouchesNoWorkBoard)
{
    board.canvases.mainBoard.setPenColour(kGreen);
    ShapeRecord red = makeShape(kKindLine, {0, 5, 30, 5});
    red.style.penColor = qint32(kRed);
    board.document.addShape(red);
    const QImage composite = board.canvases.compositeBoard.image();
    const QImage saved = board.canvases.savedBoard.image();

    drawShapeOnMainBoard(board.document, board.canvases, 1);

    EXPECT_EQ(board.canvases.mainBoard.pixel(10, 5), kGreen);
    EXPECT_EQ(board.canvases.compositeBoard.image(), composite);
    EXPECT_EQ(board.canvases.savedBoard.image(), saved);
    EXPECT_FALSE(board.canvases.previewDrawn);
}

TEST_F(QuickDraw, PictureIsKeyedByTheBackgroundColourThenOpaqueAfterRedraw)
{
    // A red rectangle under the picture shows where it is transparent.
    ShapeRecord under = makeShape(kKindRectangle, {0, 0, 80, 60});
    under.style.brushColor = qint32(kRed);
    board.document.addShape(under);
    redrawShapes(board.document, board.canvases);
    ShapeRecord picture = makeShape(kKindPicture, {0, 0, 8, 4}); // first point x 0: opaque
    picture.picture = board.document.pictures.add(blackWhitePicture());
    board.document.addShape(picture, PictureHold::Adopt);

    drawShapeOnMainBoard(board.document, board.canvases, 2);
    EXPECT_EQ(board.canvases.mainBoard.pixel(1, 1), kBlack);
    EXPECT_EQ(board.canvases.mainBoard.pixel(6, 1), kRed); // white is the background: left out

    redrawShapes(board.document, board.canvases);
    EXPECT_EQ(board.canvases.mainBoard.pixel(6, 1), kWhite);
}

TEST_F(QuickDraw, BlackBackgroundMeansOpaque)
{
    board.canvases.mainBoard.setBackgroundColour(kBlack);
    board.canvases.mainBoard.setBrushColour(kRed);
    board.canvases.mainBoard.drawRectangle(0, 0, 80, 60);
    ShapeRecord picture = makeShape(kKindPicture, {0, 0, 8, 4});
    picture.picture = board.document.pictures.add(blackWhitePicture());
    board.document.addShape(picture, PictureHold::Adopt);

    drawShapeOnMainBoard(board.document, board.canvases, 1);
    EXPECT_EQ(board.canvases.mainBoard.pixel(1, 1), kBlack);
    EXPECT_EQ(board.canvases.mainBoard.pixel(6, 1), kWhite);
}

TEST_F(QuickDraw, InvalidIndexDrawsNothing)
{
    board.document.addShape(makeShape(kKindRectangle, {0, 0, 80, 60}));
    const QImage before = board.canvases.mainBoard.image();
    for (int index : {0, 2, -1})
        drawShapeOnMainBoard(board.document, board.canvases, index);
    EXPECT_EQ(board.canvases.mainBoard.image(), before);
}

// Shapes from the far corners of the coordinate space cross a small board without an
// overflow or a board-sized allocation of their own, and what crosses the board is where
// it belongs.
TEST(HugeCoordinates, DrawWithoutOverflow)
{
    PictureStore pictures;
    const int number = pictures.add(blackWhitePicture());
    const Rect huge{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647};
    const auto diagonalInk = [](const Canvas& canvas, int from) {
        int ink = 0;
        for (int i = from; i < 20; ++i)
            ink += canvas.pixel(i, i) == kBlack;
        return ink;
    };
    const struct {
        const QString& kind;
        int diagonalFrom; // the line runs corner to corner: the board's diagonal from here is inked
    } cases[] = {
        {kKindLine, 0},
        {kKindArrow, 10}, // the head is clamped near the origin and covers the start
        {kKindPicture, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        Canvas canvas(20, 20);
        ShapeRecord shape = makeShape(c.kind, huge, {1, 1});
        shape.picture = c.kind == kKindPicture ? number : 0;
        drawShape(canvas, shape, pictures);
        EXPECT_EQ(diagonalInk(canvas, c.diagonalFrom), 20 - c.diagonalFrom);
        if (c.kind == kKindLine) {
            EXPECT_EQ(pixelsOtherThan(canvas, kWhite), 20); // the diagonal and nothing else
        }
        if (c.kind == kKindPicture) {
            EXPECT_EQ(pixelsOtherThan(canvas, canvas.pixel(0, 0)), 0); // no stripe of a wrongly scaled picture
        }
    }
}

} // namespace
