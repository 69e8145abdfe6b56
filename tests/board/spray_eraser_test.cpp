// SPDX-License-Identifier: GPL-3.0-or-later
// The spray gun, the eraser and the board's resize handles on a small board.
#include "board/board_fixture.h"
#include "board/board_size.h"
#include "board/fake_board_host.h"
#include "board/mouse_machine.h"
#include "board/render.h"
#include "board/tools.h"
#include "board/tools/eraser_tool.h"
#include "board/tools/spray_tool.h"

#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSprayButton = 8;
constexpr int kEraserButton = 10;

struct Spray : SmallBoard {
    FakeBoardHost host;

    void SetUp() override
    {
        SmallBoard::SetUp();
        selectTool(board, host, kSprayButton);
        board.tools.options.sprayColour = kRed;
        board.tools.options.sprayRandom.seed(12345);
    }
    ToolTimer& timer() { return board.tools.timers.timer(kSprayTimer); }
    // One tick of the spray timer, as if it came due; false while it is stopped.
    bool tick() { return timer().fire(); }
    // The red pixels of 主画板.
    std::vector<QPoint> dots() const
    {
        std::vector<QPoint> found;
        for (int y = 0; y < board.canvases.mainBoard.height(); ++y)
            for (int x = 0; x < board.canvases.mainBoard.width(); ++x)
                if (board.canvases.mainBoard.pixel(x, y) == kRed)
                    found.emplace_back(x, y);
        return found;
    }
};

TEST_F(Spray, DotsFallWithinTheRadiusNeverOnTheCentreAndAllButTheLastColumnAndRowSurviveARedraw)
{
    board.tools.options.sprayRadius = 5;
    board.tools.options.sprayDotsPerTick = 200;
    boardLeftDown(board, host, 40, 30, 0);
    EXPECT_TRUE(timer().isActive());
    EXPECT_FALSE(timer().isSingleShot());
    ASSERT_TRUE(tick());
    ASSERT_TRUE(tick());
    const std::vector<QPoint> drawn = dots();
    ASSERT_FALSE(drawn.empty());
    for (const QPoint& p : drawn) {
        const double d = std::hypot(p.x() - 40, p.y() - 30);
        EXPECT_LE(d, 5 + 1.5) << p.x() << "," << p.y(); // truncation moves a dot by under a pixel each way
    }
    boardLeftUp(board, host, 40, 30, 0);
    EXPECT_FALSE(timer().isActive());

    ASSERT_EQ(board.document.shapeList.count(), 1);
    const ShapeRecord& shape = board.document.shapeList.at(1);
    EXPECT_EQ(shape.kind, kKindPicture);
    EXPECT_EQ(firstPoint(shape).x(), int(kEmptyBoardColour));
    EXPECT_EQ(board.document.selectedShape, 1);
    // The rect is the box of the press point and the dots, right and bottom the largest
    // dot coordinates; the picture is that box from its left-top corner.
    Rect box{40, 30, 40, 30};
    for (const QPoint& p : drawn)
        box = Rect{std::min(box.left, p.x()), std::min(box.top, p.y()), std::max(box.right, p.x()),
                   std::max(box.bottom, p.y())};
    EXPECT_EQ(shape.rect, box);
    EXPECT_EQ(board.document.pictures.size(shape.picture), QSize(int(shape.rect.width()), int(shape.rect.height())));

    board.canvases.mainBoard.clear();
    redrawShapes(board.document, board.canvases);
    std::vector<QPoint> kept;
    for (const QPoint& p : drawn)
        if (p.x() < box.right && p.y() < box.bottom)
            kept.push_back(p);
    ASSERT_LT(kept.size(), drawn.size()) << "dots lie in the last column and row";
    EXPECT_EQ(dots(), kept) << "the dots of the last column and row go, the others stay";
    EXPECT_EQ(pixelsOtherThan(board.canvases.mainBoard, kWhite), int(kept.size())) << "the rest is transparent";
}

TEST_F(Spray, TheRectCoversThePressPointWhenTheDotsLieLeftAndAbove)
{
    board.tools.options.sprayRadius = 3;
    board.tools.options.sprayDotsPerTick = 50;
    boardLeftDown(board, host, 40, 30, 0);
    boardMouseMove(board, host, 20, 10, 0); // the spray follows the pointer away
    ASSERT_TRUE(tick());
    boardLeftUp(board, host, 20, 10, 0);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    const Rect r = board.document.shapeList.at(1).rect;
    EXPECT_LE(r.left, 17);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 30);
}

TEST_F(Spray, NoShapeWithoutADot)
{
    struct Row {
        const char* name;
        int dotsPerTick;
        int ticks;
        QPoint at;
    };
    const Row rows[] = {
        {"released before the first tick", 50, 0, {40, 30}},
        {"a rate of 0", 0, 3, {40, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        board.tools.options.sprayDotsPerTick = row.dotsPerTick;
        boardLeftDown(board, host, row.at.x(), row.at.y(), 0);
        for (int i = 0; i < row.ticks; ++i)
            ASSERT_TRUE(tick());
        boardLeftUp(board, host, row.at.x(), row.at.y(), 0);
        EXPECT_TRUE(board.document.shapeList.isEmpty());
        EXPECT_EQ(board.canvases.compositeBoard.backgroundColour(), board.canvases.mainBoard.backgroundColour());
    }
}

TEST_F(Spray, ATickWithTheButtonUpOrAnotherToolDrawsNothing)
{
    EXPECT_FALSE(tick()) << "no timer before the press";
    EXPECT_TRUE(dots().empty());
    boardLeftDown(board, host, 40, 30, 0);
    selectTool(board, host, 4); // 矩形
    EXPECT_FALSE(tick());
    EXPECT_TRUE(dots().empty());
}

// A right press ends the gesture but leaves the timer to the release: its ticks draw nothing.
TEST_F(Spray, ATickAfterARightPressDrawsNothing)
{
    boardLeftDown(board, host, 40, 30, 0);
    boardRightDown(board, host, 40, 30);
    ASSERT_TRUE(tick());
    EXPECT_TRUE(dots().empty());
}

TEST_F(Spray, EveryToolbarClickStopsTheTimer)
{
    // The spray's own button, the blank one and 清空 leave the spray gun in place.
    for (int index = 0; index <= kEmptyBoardButton; ++index) {
        SCOPED_TRACE(index);
        selectTool(board, host, kSprayButton);
        boardLeftDown(board, host, 40, 30, 0);
        ASSERT_TRUE(timer().isActive());
        selectTool(board, host, index);
        EXPECT_FALSE(timer().isActive());
        boardLeftUp(board, host, 40, 30, 0);
    }
}

// Under the address sanitizer: a tick into a tool that is gone would read freed memory.
TEST_F(Spray, NoTickReachesAToolThatIsGone)
{
    struct Row {
        const char* name;
        std::function<void(BoardState&, FakeBoardHost&)> drop;
    };
    const Row rows[] = {
        {"another tool chosen", [](BoardState& b, FakeBoardHost& h) { selectTool(b, h, 4); }},
        {"the tool let go of", [](BoardState& b, FakeBoardHost&) { b.tools.current.reset(); }},
    };
    board.tools.options.sprayDotsPerTick = 50;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        selectTool(board, host, kSprayButton);
        boardLeftDown(board, host, 40, 30, 0);
        ASSERT_TRUE(timer().isActive());
        row.drop(board, host);
        QTest::qWait(50); // five ticks' worth
        EXPECT_TRUE(dots().empty());
        EXPECT_FALSE(timer().isActive()) << "a timer whose tool is gone stops";
    }
}

struct EraserGestures : SmallBoard {
    FakeBoardHost host;

    void SetUp() override
    {
        SmallBoard::SetUp();
        board.canvases.mainBoard.setBackgroundColour(kWhite);
        ShapeRecord bar = makeShape(kKindRectangle, Rect{0, 15, 80, 25});
        bar.style.brushColor = qint32(kBlack);
        board.document.addShape(bar);
        redrawShapes(board.document, board.canvases);
        selectTool(board, host, kEraserButton);
    }
    ToolTimer& timer() { return board.tools.timers.timer(kEraserTimer); }
};

TEST_F(EraserGestures, TheOutlineFollowsThePointerAndErasesOnlyWhileHeld)
{
    boardMouseMove(board, host, 30, 20, 0);
    EXPECT_EQ(host.outline.topLeft(), QPoint(26, 16)); // x − w / 2 + 1
    EXPECT_EQ(board.document.shapeList.at(1).kind, kKindRectangle) << "hovering erases nothing";

    boardLeftDown(board, host, 30, 20, 0); // on the outline: erases at once
    EXPECT_EQ(board.canvases.mainBoard.pixel(30, 20), kWhite);
    EXPECT_EQ(board.document.shapeList.at(1).kind, kKindPicture);
    boardMouseMove(board, host, 50, 20, 0);
    EXPECT_EQ(board.canvases.mainBoard.pixel(50, 20), kWhite);
    boardLeftUp(board, host, 50, 20, 0);
    boardMouseMove(board, host, 70, 20, 0);
    EXPECT_EQ(board.canvases.mainBoard.pixel(70, 20), kBlack);

    redrawShapes(board.document, board.canvases);
    EXPECT_EQ(board.canvases.mainBoard.pixel(30, 20), kWhite) << "the shape lost the erased pixels";
    EXPECT_EQ(board.canvases.mainBoard.pixel(50, 20), kWhite);
    EXPECT_EQ(board.canvases.mainBoard.pixel(5, 20), kBlack);
}

TEST_F(EraserGestures, TheTimerPutsTheOutlineUnderThePointerAndOnTheBoard)
{
    struct Row {
        const char* name;
        QPoint pointer;
        QPoint expected;
    };
    // The board at (100, 200) on the screen, 80 x 60, the outline 10 x 10.
    const Row rows[] = {
        {"over the board", {140, 230}, {34, 26}}, // mx − origin − w / 2 − 1, my − origin − h / 2 + 1
        {"far right of the board", {900, 231}, {70, 27}},
        {"above and left of it", {5, 5}, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.origin = QPoint(100, 200);
        selectTool(board, host, kEraserButton);
        host.pointer = row.pointer;
        ASSERT_TRUE(timer().fire());
        EXPECT_EQ(host.outline.topLeft(), row.expected);
    }
    // The pointer has not moved since (nor on one axis only): the outline stays, but on the board.
    selectTool(board, host, kEraserButton);
    host.outline.moveTopLeft(QPoint(680, 208));
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(host.outline.topLeft(), QPoint(70, 50));
}

// The timer runs once for each choice of the eraser, whatever else the toolbar does
// meanwhile, unless another tool is chosen.
TEST_F(EraserGestures, TheTimerComesDueOncePerChoiceOfTheEraser)
{
    host.pointer = QPoint(40, 30);
    EXPECT_TRUE(timer().isActive());
    EXPECT_TRUE(timer().isSingleShot());
    selectTool(board, host, kEmptyBoardButton);
    EXPECT_TRUE(timer().isActive()) << "清空 keeps the eraser, and its timer";
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(host.outline.topLeft(), QPoint(34, 26));
    EXPECT_FALSE(timer().isActive());
    EXPECT_FALSE(timer().fire());

    selectTool(board, host, kEraserButton);
    EXPECT_TRUE(timer().isActive());
    selectTool(board, host, 4); // 矩形
    EXPECT_FALSE(timer().isActive());
}

TEST(BoardSizeDrag, EachHandleChangesItsSides)
{
    const QRect board(0, 29, 672, 435);
    const HandlePlaces places = resizeHandlePlaces(board);
    EXPECT_EQ(places.right, QPoint(672, 29 + 217));
    EXPECT_EQ(places.corner, QPoint(672, 29 + 435));
    EXPECT_EQ(places.bottom, QPoint(336, 29 + 435));

    struct Row {
        ResizeHandle handle;
        QSize expected;
    };
    // Grabbed at (3, 4) inside the handle, moved to (500, 300).
    const Row rows[] = {
        {ResizeHandle::Right, {500 - 4 - 0, 435}},
        {ResizeHandle::Corner, {496, 300 - 5 - 29}},
        {ResizeHandle::Bottom, {672, 266}},
    };
    for (const Row& row : rows) {
        BoardResizeDrag drag;
        EXPECT_EQ(drag.sizeAt(QPoint(500, 300), board), board.size()) << "no drag, no change";
        drag.begin(row.handle, QPoint(3, 4));
        EXPECT_EQ(drag.sizeAt(QPoint(500, 300), board), row.expected) << int(row.handle);
        drag.end();
        EXPECT_EQ(drag.sizeAt(QPoint(10, 10), board), board.size());
    }
}

} // namespace
