// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/handles.h"
#include "board_fixture.h"

namespace {

TEST(Handles, GeometryAroundASelection)
{
    const std::array<Rect, 8> boxes = handleGeometry(Rect{100, 100, 201, 151});
    EXPECT_EQ(boxes[0], (Rect{147, 94, 153, 100}));
    EXPECT_EQ(boxes[1], (Rect{201, 94, 207, 100}));
    EXPECT_EQ(boxes[2], (Rect{201, 122, 207, 128}));
    EXPECT_EQ(boxes[3], (Rect{201, 151, 207, 157}));
    EXPECT_EQ(boxes[4], (Rect{147, 151, 153, 157}));
    EXPECT_EQ(boxes[5], (Rect{94, 151, 100, 157}));
    EXPECT_EQ(boxes[6], (Rect{94, 122, 100, 128}));
    EXPECT_EQ(boxes[7], (Rect{94, 94, 100, 100}));
}

struct HandleHits : SmallBoard {
    std::vector<int> pointers;
    void SetUp() override
    {
        SmallBoard::SetUp();
        board.overlay.pointerChanged = [this](int p) { pointers.push_back(p); };
    }
};

TEST_F(HandleHits, LowerNumberWinsAndSetsItsPointer)
{
    board.overlay.selectionRect = Rect{20, 20, 26, 40}; // 6 wide: handles 1 and 2 share x = 26
    drawSelectionHandles(board.overlay);
    EXPECT_TRUE(board.overlay.handlesDrawn);
    EXPECT_TRUE(board.overlay.handlesOnScreen);
    EXPECT_EQ(handleAtPoint(board.overlay, 26, 16), Handle::Top);
    EXPECT_EQ(board.overlay.boardPointer, kPointerVertical);
    const struct {
        QPoint at;
        int handle;
        int pointer;
    } cases[] = {
        {{27, 16}, 2, kPointerAntiDiagonal}, {{30, 30}, 3, kPointerHorizontal},   {{32, 46}, 4, kPointerDiagonal},
        {{20, 46}, 5, kPointerVertical},     {{14, 46}, 6, kPointerAntiDiagonal}, {{14, 30}, 7, kPointerHorizontal},
        {{14, 14}, 8, kPointerDiagonal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handleAtPoint(board.overlay, c.at.x(), c.at.y()), Handle(c.handle)) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(board.overlay.boardPointer, c.pointer);
    }
    const size_t before = pointers.size();
    EXPECT_EQ(handleAtPoint(board.overlay, 23, 30), Handle::None); // inside the selection: no handle, pointer kept
    EXPECT_EQ(pointers.size(), before);
}

TEST_F(HandleHits, StaleBoxesAreDeadWhileNoHandlesAreDrawn)
{
    board.overlay.selectionRect = Rect{20, 20, 40, 40};
    drawSelectionHandles(board.overlay);
    board.overlay.handlesDrawn = false;
    board.overlay.boardPointer = kPointerCross;
    EXPECT_EQ(handleAtPoint(board.overlay, 14, 14), Handle::None);
    EXPECT_EQ(board.overlay.boardPointer, kPointerCross);
    EXPECT_TRUE(pointers.empty());
}

TEST_F(HandleHits, PointerIsWrittenOnlyWhenItChanges)
{
    setBoardPointer(board.overlay, kPointerMove);
    setBoardPointer(board.overlay, kPointerMove);
    setBoardPointer(board.overlay, kPointerCross);
    EXPECT_EQ(pointers, (std::vector<int>{kPointerMove, kPointerCross}));
}

TEST_F(HandleHits, TextBoxRectangleTakesOverTheSelection)
{
    board.overlay.selectionRect = Rect{1, 1, 2, 2};
    drawSelectionHandles(board.overlay, Rect{10, 10, 50, 30});
    EXPECT_EQ(board.overlay.selectionRect, (Rect{10, 10, 50, 30}));
    EXPECT_EQ(board.overlay.handleRects[7], (Rect{4, 4, 10, 10}));
}

struct Drag : SmallBoard {
    Handle grabbed = Handle::None;
    QPoint dragStart;

    ShapeRecord& start(const ShapeRecord& shape, int handle, QPoint from)
    {
        board.document.addShape(shape);
        board.document.selectedShape = board.document.shapeList.count();
        grabbed = Handle(handle);
        dragStart = from;
        return board.document.shapeList.at(board.document.selectedShape);
    }
    void dragTo(int x, int y, int keys)
    {
        dragSelectedShape(board.document, board.canvases, grabbed, dragStart, x, y, keyStateOf(keys));
    }
};

TEST_F(Drag, EveryHandleMovesItsEdges)
{
    const Rect r{10, 10, 30, 20};
    const struct {
        int handle;
        Rect after;
    } cases[] = {
        {0, {13, 15, 33, 25}}, {1, {10, 15, 30, 20}}, {2, {10, 15, 33, 20}},
        {3, {10, 10, 33, 20}}, {4, {10, 10, 33, 25}}, {5, {10, 10, 30, 25}},
        {6, {13, 10, 30, 25}}, {7, {13, 10, 30, 20}}, {8, {13, 15, 30, 20}},
    };
    for (const auto& c : cases) {
        board.document.clearShapes();
        ShapeRecord& shape = start(makeShape(kKindRectangle, r), c.handle, QPoint(50, 50));
        dragTo(53, 55, 0);
        EXPECT_EQ(shape.rect, c.after) << "handle " << c.handle;
        EXPECT_EQ(dragStart, QPoint(53, 55));
        EXPECT_TRUE(board.canvases.previewDrawn);
    }
}

TEST_F(Drag, StepsAccumulateAndMayTurnTheRectangleInsideOut)
{
    ShapeRecord& shape = start(makeShape(kKindRectangle, Rect{10, 10, 30, 20}), 7, QPoint(10, 15));
    dragTo(20, 15, 0);
    dragTo(40, 15, 0);
    EXPECT_EQ(shape.rect, (Rect{40, 10, 30, 20}));
}

TEST_F(Drag, ShiftKeepsTheRatioOnHandleFourOnly)
{
    ShapeRecord& shape = start(makeShape(kKindRectangle, Rect{0, 0, 200, 100}), 4, QPoint(200, 100));
    dragTo(260, 150, 2);
    EXPECT_EQ(shape.rect, (Rect{0, 0, 300, 150}));
    // Ctrl and Shift together keep no ratio.
    dragTo(270, 160, 3);
    EXPECT_EQ(shape.rect, (Rect{0, 0, 310, 160}));
}

TEST_F(Drag, ShiftOnAFlatShapeLeavesTheWidthAlone)
{
    ShapeRecord& shape = start(makeShape(kKindLine, Rect{0, 10, 50, 10}), 4, QPoint(50, 10));
    dragTo(70, 30, 2);
    EXPECT_EQ(shape.rect, (Rect{0, 10, 50, 30}));
    EXPECT_EQ(ratioKeepingRight(Rect{0, 0, 40, 0}, 25), 40);
    EXPECT_EQ(ratioKeepingRight(Rect{0, 0, 40, 20}, 30), 60);
}

TEST_F(Drag, FreehandVerticesMoveByTheStep)
{
    ShapeRecord stroke = makeShape(kKindFreehand, Rect{10, 10, 30, 30});
    stroke.points = {QPoint(10, 10), QPoint(30, 30), QPoint(20, 10)};
    ShapeRecord& shape = start(stroke, 3, QPoint(30, 20));
    dragTo(50, 25, 0);
    EXPECT_EQ(shape.rect, (Rect{10, 10, 50, 30}));
    EXPECT_EQ(shape.points, (QList<QPoint>{{30, 15}, {50, 35}, {40, 15}}));
}

TEST_F(Drag, PreviewShowsTheShapeOverTheSavedBoard)
{
    board.canvases.savedBoard.setBackgroundColour(kGreen);
    board.canvases.savedBoard.clear();
    ShapeRecord filled = makeShape(kKindRectangle, Rect{0, 0, 10, 10});
    filled.style.brushColor = qint32(kRed);
    start(filled, 0, QPoint(0, 0));
    dragTo(20, 20, 0);
    EXPECT_EQ(board.canvases.mainBoard.pixel(25, 25), kRed);
    EXPECT_EQ(board.canvases.mainBoard.pixel(5, 5), kGreen);
}

} // namespace
