// SPDX-License-Identifier: GPL-3.0-or-later
// Gesture scripts through the board's mouse handlers.
#include "board/handles.h"
#include "board/mouse_machine.h"
#include "board/tools.h"
#include "board_fixture.h"
#include "fake_board_host.h"

#include <functional>

namespace {

const QString kSelect = QStringLiteral("选择");
const QString kText = QStringLiteral("文字");
const QString kCrop = QStringLiteral("剪裁");
const QString kPicker = QStringLiteral("取色");

struct Gestures : SmallBoard {
    FakeBoardHost host;

    // Puts the tool named on a button in place, as a click would without its side effects.
    void tool(const QString& caption)
    {
        for (const ToolRow& row : toolRows())
            if (QString::fromUtf8(row.caption) == caption && useTool(board.tools, row.index))
                return;
        FAIL() << "no tool " << caption.toStdString();
    }
    MouseState mouseState() { return currentTool(board.tools).mouseState(); }
    Handle grabbedHandle() { return currentTool(board.tools).grabbedHandle(); }
    void press(int x, int y, int keys = 0) { boardLeftDown(board, host, x, y, keys); }
    void move(int x, int y, int keys = 0) { boardMouseMove(board, host, x, y, keys); }
    void release(int x, int y, int keys = 0) { boardLeftUp(board, host, x, y, keys); }
    void drag(QPoint from, QPoint to, int keys = 0)
    {
        press(from.x(), from.y(), keys);
        move((from.x() + to.x()) / 2, (from.y() + to.y()) / 2, keys);
        move(to.x(), to.y(), keys);
        release(to.x(), to.y(), keys);
    }
};

TEST_F(Gestures, ClickAddsNothingDragAddsOneShape)
{
    for (const QString& name : {kKindFreehand, kKindLine, kKindRectangle, kKindEllipse, kKindArrow}) {
        board.document.clearShapes();
        tool(name);
        press(10, 10);
        release(10, 10);
        EXPECT_EQ(board.document.shapeList.count(), 0) << name.toStdString();
        drag(QPoint(10, 10), QPoint(30, 25));
        ASSERT_EQ(board.document.shapeList.count(), 1) << name.toStdString();
        EXPECT_EQ(board.document.shapeList.at(1).kind, name);
        EXPECT_EQ(mouseState(), MouseState::Up);
        EXPECT_FALSE(board.canvases.previewDrawn);
    }
    EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{10, 10, 30, 25}));
}

TEST_F(Gestures, FiguresAreNormalisedWithFlipFlags)
{
    tool(kKindArrow);
    drag(QPoint(40, 40), QPoint(10, 20));
    const ShapeRecord& arrow = board.document.shapeList.at(1);
    EXPECT_EQ(arrow.rect, (Rect{10, 20, 40, 40}));
    EXPECT_EQ(firstPoint(arrow), QPoint(1, 1));
    tool(kKindRectangle);
    drag(QPoint(40, 40), QPoint(10, 20));
    EXPECT_EQ(board.document.shapeList.at(2).rect, (Rect{10, 20, 40, 40}));
    EXPECT_EQ(firstPoint(board.document.shapeList.at(2)), QPoint(0, 0));
}

TEST_F(Gestures, PreviewAndCommitShareTheBoardStyleAndShiftConstraint)
{
    board.canvases.mainBoard.setPenColour(kRed);
    board.canvases.compositeBoard.setPenColour(kBlue); // left over from drawing another shape
    tool(kKindRectangle);
    press(10, 10, 2);
    move(30, 20, 2); // k = (20 + 10) / 2 = 15
    // The preview's corner is (25, 25): the outline runs to 24 and no further.
    EXPECT_EQ(board.canvases.mainBoard.pixel(10, 10), kRed);
    EXPECT_EQ(board.canvases.mainBoard.pixel(24, 24), kRed);
    EXPECT_EQ(board.canvases.mainBoard.pixel(24, 10), kRed);
    EXPECT_NE(board.canvases.mainBoard.pixel(25, 24), kRed);
    EXPECT_NE(board.canvases.mainBoard.pixel(29, 19), kRed);
    release(30, 20, 2);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{10, 10, 25, 25}));
    EXPECT_EQ(board.document.shapeList.at(1).style.penColor, qint32(kRed));

    tool(kKindLine);
    press(10, 40, 2);
    move(30, 45, 2);
    release(30, 45, 2);
    EXPECT_EQ(board.document.shapeList.at(2).rect, (Rect{10, 40, 30, 40}));
    // Equal distances: the preview shows no line and nothing is stored.
    press(10, 40, 2);
    move(20, 50, 2);
    release(20, 50, 2);
    EXPECT_EQ(board.document.shapeList.count(), 2);
    // Ctrl and Shift together are neither.
    press(10, 40, 3);
    move(20, 50, 3);
    release(20, 50, 3);
    EXPECT_EQ(board.document.shapeList.at(3).rect, (Rect{10, 40, 20, 50}));
}

TEST_F(Gestures, FreehandStoresItsPointsAndDirtyRect)
{
    tool(kKindFreehand);
    press(10, 10);
    move(20, 15);
    move(25, 5);
    release(25, 5);
    const ShapeRecord& stroke = board.document.shapeList.at(1);
    EXPECT_EQ(stroke.points, (QList<QPoint>{{10, 10}, {20, 15}, {25, 5}}));
    EXPECT_EQ(stroke.rect, (Rect{10, 5, 25, 15}));
}

TEST_F(Gestures, PolygonLifeCycle)
{
    tool(kKindPolygon);
    // First click only: a right press adds nothing (two points) and opens no menu.
    press(10, 10);
    release(10, 10);
    boardRightDown(board, host, 50, 50);
    EXPECT_EQ(board.document.shapeList.count(), 0);
    EXPECT_EQ(host.popups, 0);
    EXPECT_EQ(mouseState(), MouseState::Up);

    // Three clicks: the first vertex is stored twice; a right press stores it.
    press(10, 10);
    release(10, 10);
    press(40, 10);
    release(40, 10);
    EXPECT_EQ(mouseState(), MouseState::Held);
    boardRightDown(board, host, 40, 10);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    EXPECT_EQ(board.document.shapeList.at(1).points, (QList<QPoint>{{10, 10}, {10, 10}, {40, 10}}));
    EXPECT_EQ(mouseState(), MouseState::Up);

    // A press whose move rests on it (state 2): its release ends the polygon and stores it.
    press(10, 30);
    release(10, 30);
    press(30, 30);
    release(30, 30);
    press(50, 30);
    move(50, 30);
    EXPECT_EQ(mouseState(), MouseState::Resting);
    release(50, 30);
    ASSERT_EQ(board.document.shapeList.count(), 2);
    EXPECT_EQ(board.document.shapeList.at(2).points, (QList<QPoint>{{10, 30}, {10, 30}, {30, 30}}));
    EXPECT_EQ(mouseState(), MouseState::Up);

    // A right press in state 2 drops the polygon and opens the menu.
    press(10, 50);
    release(10, 50);
    press(30, 50);
    release(30, 50);
    move(30, 50);
    EXPECT_EQ(mouseState(), MouseState::Resting);
    boardRightDown(board, host, 30, 50);
    EXPECT_EQ(board.document.shapeList.count(), 2);
    EXPECT_EQ(host.popups, 1);
    EXPECT_EQ(board.document.placementPoint, QPoint(30, 50));
}

TEST_F(Gestures, RightPressDuringADragEndsItWithoutAShape)
{
    tool(kKindRectangle);
    press(10, 10);
    move(30, 30);
    boardRightDown(board, host, 30, 30);
    release(30, 30);
    EXPECT_EQ(board.document.shapeList.count(), 0);
    EXPECT_EQ(host.popups, 0);
}

TEST_F(Gestures, SelectDragAndNormaliseOnRelease)
{
    board.document.addShape(makeShape(kKindRectangle, Rect{10, 10, 30, 30}));
    board.document.addShape(makeShape(kKindLine, Rect{40, 10, 60, 30}));
    tool(kSelect);
    press(20, 20);
    EXPECT_EQ(board.document.selectedShape, 1);
    EXPECT_TRUE(board.overlay.handlesDrawn);
    move(25, 22);
    release(25, 22);
    EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{15, 12, 35, 32}));
    EXPECT_EQ(board.overlay.selectionRect, (Rect{15, 12, 35, 32}));

    // The line: grab handle 7 (left middle) and drag it past the right edge.
    press(45, 15);
    ASSERT_EQ(board.document.selectedShape, 2);
    release(45, 15);
    press(36, 19); // handle 7 of (40, 10, 60, 30) is (34, 17, 40, 23)
    EXPECT_EQ(grabbedHandle(), Handle::Left);
    move(76, 19);
    release(76, 19);
    const ShapeRecord& line = board.document.shapeList.at(2);
    EXPECT_EQ(line.rect, (Rect{60, 10, 80, 30}));
    EXPECT_EQ(firstPoint(line), QPoint(1, 0));
}

TEST_F(Gestures, CtrlBandCutsOutAPicture)
{
    board.canvases.mainBoard.setBackgroundColour(kWhite);
    board.document.addShape(makeShape(kKindRectangle, Rect{12, 12, 18, 18})); // inside the band: absorbed
    board.document.addShape(makeShape(kKindRectangle, Rect{30, 30, 50, 50})); // crosses the band's edge
    board.canvases.mainBoard.setBrushColour(kRed);
    board.canvases.mainBoard.drawRectangle(12, 12, 18, 18);
    tool(kSelect);
    press(10, 10, 1); // Ctrl: a band even over a shape
    EXPECT_EQ(board.document.selectedShape, 0);
    move(20, 20, 1);
    move(40, 40, 1);
    EXPECT_TRUE(board.overlay.bandOnScreen);
    EXPECT_EQ(board.overlay.rubberBand, (Rect{10, 10, 40, 40}));
    release(40, 40, 1);

    ASSERT_EQ(board.document.shapeList.count(), 2);
    const ShapeRecord& cut = board.document.shapeList.at(2);
    EXPECT_EQ(cut.kind, kKindPicture);
    EXPECT_EQ(cut.rect, (Rect{10, 10, 40, 40}));
    EXPECT_EQ(firstPoint(cut).x(), int(kWhite));
    EXPECT_EQ(board.document.pictures.picture(cut.picture)->pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(board.document.shapeList.at(1).kind, kKindPicture); // the crossing rectangle was rasterised
    EXPECT_EQ(board.document.selectedShape, 2);
    EXPECT_EQ(board.overlay.rubberBand.right, 0);
    EXPECT_EQ(board.canvases.savedBoard.pixel(15, 15), kWhite); // moving it leaves background behind
    EXPECT_EQ(board.canvases.mainBoard.pixel(15, 15), kRed);    // the board looks as before
    EXPECT_TRUE(board.overlay.handlesDrawn);
}

TEST_F(Gestures, ThinBandsCutNothingAndBandsStayOnTheBoard)
{
    tool(kSelect);
    press(10, 10, 1);
    move(11, 30, 1);
    release(11, 30, 1);
    EXPECT_TRUE(board.document.shapeList.isEmpty());
    EXPECT_EQ(board.overlay.rubberBand, Rect{}); // a band too thin cuts nothing and is forgotten

    press(60, 40, 1);
    move(200, 300, 1); // past the board's right and bottom edges
    release(200, 300, 1);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{60, 40, 80, 60}));
}

TEST_F(Gestures, TextBandOfFiveOrSixPixels)
{
    tool(kText);
    press(20, 20);
    move(25, 25);
    release(25, 25);
    EXPECT_FALSE(host.boxShown);
    EXPECT_EQ(board.overlay.rubberBand.right, 0);

    press(20, 20);
    move(26, 26);
    release(26, 26);
    EXPECT_TRUE(host.boxShown);
    EXPECT_TRUE(host.boxFocused);
    EXPECT_EQ(host.box, QRect(20, 20, 6, 6));
    EXPECT_EQ(board.overlay.selectionRect, (Rect{20, 20, 26, 26}));
    EXPECT_TRUE(board.overlay.handlesDrawn);
}

TEST_F(Gestures, TextBandDraggedUpwardsIsNormalised)
{
    tool(kText);
    press(50, 40);
    move(20, 10);
    release(20, 10);
    EXPECT_EQ(host.box, QRect(20, 10, 30, 30));
    EXPECT_EQ(board.overlay.selectionRect, (Rect{20, 10, 50, 40}));
}

TEST_F(Gestures, TextBoxHandleResizesTheBox)
{
    tool(kText);
    host.boxShown = true;
    host.box = QRect(20, 20, 30, 10);
    board.overlay.selectionRect = Rect{20, 20, 50, 30};
    board.overlay.handlesDrawn = true;
    board.overlay.handleRects = {};
    drawSelectionHandles(board.overlay, textBoxRect(host));
    press(52, 32); // handle 4 at (50, 30)
    EXPECT_EQ(grabbedHandle(), Handle::BottomRight);
    move(62, 37);
    release(62, 37);
    EXPECT_EQ(host.box, QRect(20, 20, 40, 15));
}

TEST_F(Gestures, CropAnsweredNoChangesNothing)
{
    board.document.addShape(makeShape(kKindRectangle, Rect{10, 10, 30, 30}));
    tool(kCrop);
    press(5, 5);
    move(40, 30);
    release(40, 30);
    EXPECT_EQ(host.questions, QStringList{QStringLiteral("确定剪裁图片吗？")});
    EXPECT_EQ(board.canvases.mainBoard.size(), QSize(80, 60));
    EXPECT_TRUE(host.cropBands.empty());
    EXPECT_EQ(board.overlay.rubberBand, Rect{});
    EXPECT_EQ(board.document.shapeList.count(), 1);
    EXPECT_EQ(mouseState(), MouseState::Up);
}

// While the frames are busy (a job runs) the board is not cut without its frames: no
// question, nothing cut.
TEST_F(Gestures, CropWhileTheFramesAreBusyChangesNothing)
{
    tool(kCrop);
    host.busy = true;
    host.answers = {true};
    drag(QPoint(5, 5), QPoint(40, 30));
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_EQ(board.canvases.mainBoard.size(), QSize(80, 60));
    EXPECT_TRUE(host.cropBands.empty());
    EXPECT_EQ(board.overlay.rubberBand, Rect{});
    EXPECT_EQ(mouseState(), MouseState::Up);
}

// A band that ended without its work leaves nothing behind: a later plain 选择 click on
// the empty board cuts nothing out.
TEST_F(Gestures, AnEndedBandIsNotCutOutByTheNextClick)
{
    const struct {
        const char* what;
        std::function<void(Gestures&)> leaveBand;
    } cases[] = {
        {"crop answered No",
         [](Gestures& g) {
             g.tool(kCrop);
             g.drag(QPoint(5, 5), QPoint(40, 30));
         }},
        {"tool switched while the band was dragged",
         [](Gestures& g) {
             g.tool(kCrop);
             g.press(5, 5);
             g.move(40, 30);
             g.tool(kKindLine);
             g.release(40, 30);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        board.document.clearShapes();
        const ShapeRecord square = makeShape(kKindRectangle, Rect{10, 10, 30, 30});
        board.document.addShape(square);
        c.leaveBand(*this);
        tool(kSelect);
        press(60, 50);
        release(60, 50);
        ASSERT_EQ(board.document.shapeList.count(), 1);
        EXPECT_EQ(board.document.shapeList.at(1).kind, kKindRectangle);
        EXPECT_EQ(board.document.shapeList.at(1).rect, square.rect);
        EXPECT_EQ(board.document.pictures.liveCount(), 0);
    }
}

TEST_F(Gestures, CropAnsweredYesCutsTheBoardToTheClampedBand)
{
    board.canvases.mainBoard.setPixel(10, 10, kRed);
    tool(kCrop);
    host.answers = {true};
    press(10, 10);
    move(500, 40);
    release(500, 40);
    EXPECT_EQ(board.canvases.mainBoard.size(), QSize(70, 30));
    EXPECT_EQ(board.canvases.compositeBoard.size(), QSize(70, 30));
    ASSERT_EQ(host.cropBands.size(), 1u);
    EXPECT_EQ(host.cropBands[0], (Rect{10, 10, 80, 40}));
    EXPECT_EQ(board.canvases.mainBoard.pixel(0, 0), kRed);
    EXPECT_EQ(board.overlay.rubberBand, Rect{});
    EXPECT_EQ(host.resizeHandlesHidden, 1);
}

TEST_F(Gestures, ColourPickReturnsToThePreviousTool)
{
    selectTool(board, host, 4);
    selectTool(board, host, kEmptyBoardButton);
    selectTool(board, host, kPickerButton);
    EXPECT_EQ(currentToolName(board.tools), kPicker);
    board.canvases.mainBoard.setPixel(3, 3, kGreen);
    move(3, 3);
    EXPECT_EQ(host.hoverColours.back(), kGreen);
    press(3, 3);
    release(3, 3);
    EXPECT_EQ(host.colourApplied, 0); // no picker was pressed first
    EXPECT_EQ(currentToolName(board.tools), kPicker);
    host.armed = true;
    press(3, 3);
    release(3, 3);
    EXPECT_EQ(host.colourApplied, 1);
    EXPECT_EQ(currentToolName(board.tools), kKindRectangle);
    EXPECT_EQ(host.chosenButtons, std::vector<int>{4});
}

TEST_F(Gestures, PointersFollowTheTool)
{
    board.document.addShape(makeShape(kKindRectangle, Rect{10, 10, 30, 30}));
    tool(kSelect);
    move(20, 20);
    EXPECT_EQ(board.overlay.boardPointer, 8);
    move(20, 20, 1);
    EXPECT_EQ(board.overlay.boardPointer, 2);
    move(50, 50);
    EXPECT_EQ(board.overlay.boardPointer, 2);
    tool(kKindEllipse);
    move(50, 50);
    EXPECT_EQ(board.overlay.boardPointer, 101);
}

} // namespace
