// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/mouse_machine.h"
#include "board/render.h"
#include "board/tools.h"
#include "board/tools/drag_shape_tool.h"
#include "board_fixture.h"
#include "fake_board_host.h"

#include <functional>

namespace {

struct Tools : SmallBoard {
    FakeBoardHost host;
};

TEST_F(Tools, IndexesChooseTools)
{
    const QStringList names = {QStringLiteral("选择"), QStringLiteral("文字"), QStringLiteral("画线"),
                               QStringLiteral("直线"), QStringLiteral("矩形"), QStringLiteral("椭圆"),
                               QStringLiteral("多边"), QStringLiteral("箭头"), QStringLiteral("喷枪"),
                               QStringLiteral("剪裁"), QStringLiteral("橡皮"), QStringLiteral("取色")};
    for (int i = 0; i < names.size(); ++i) {
        selectTool(board, host, i);
        EXPECT_EQ(currentToolName(board.tools), names[i]);
    }
    selectTool(board, host, 12); // no tool answers to 12
    EXPECT_EQ(currentToolName(board.tools), names.last());
    EXPECT_EQ(board.tools.previousToolIndex, 10);
}

TEST_F(Tools, FirstDrawingToolOpensThePropertiesPanelOnce)
{
    host.panelLoaded = false;
    selectTool(board, host, 0);
    selectTool(board, host, 9);
    EXPECT_EQ(host.panelOpened, 0); // 选择 and 剪裁 leave it
    selectTool(board, host, 3);
    selectTool(board, host, 4);
    EXPECT_EQ(host.panelOpened, 1);
}

TEST_F(Tools, EmptyBoardButtonKeepsTheTool)
{
    host.panelLoaded = false;
    board.document.addShape(makeShape(kKindRectangle, Rect{1, 1, 5, 5}));
    board.canvases.mainBoard.setBackgroundPicture(blackWhitePicture());
    useTool(board.tools, 5);
    board.document.selectedShape = 1;
    selectTool(board, host, kEmptyBoardButton);
    EXPECT_TRUE(board.document.shapeList.isEmpty());
    EXPECT_FALSE(board.canvases.mainBoard.hasBackgroundPicture());
    EXPECT_EQ(currentToolName(board.tools), kKindEllipse);
    EXPECT_EQ(board.document.selectedShape, 0);
    EXPECT_EQ(host.panelOpened, 0);
}

// 清空 shows the emptied board at once: neither the shapes nor a frame picture under them
// stay on 主画板, and a cut-out made next copies none of their pixels.
TEST_F(Tools, EmptyBoardButtonLeavesNoGhostPixels)
{
    const struct {
        const char* what;
        std::function<void(BoardState&)> draw;
    } cases[] = {
        {"shapes",
         [](BoardState& b) {
             ShapeRecord square = makeShape(kKindRectangle, Rect{10, 10, 40, 40});
             square.style.brushColor = qint32(kRed);
             b.document.addShape(square);
         }},
        {"a frame picture under the shapes",
         [](BoardState& b) {
             b.canvases.compositeBoard.setBackgroundPicture(blackWhitePicture().scaled(80, 60));
             b.document.addShape(makeShape(kKindRectangle, Rect{10, 10, 40, 40}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        board.document.clearShapes();
        board.canvases.compositeBoard.clearBackgroundPicture();
        c.draw(board);
        redrawShapes(board.document, board.canvases);
        ASSERT_GT(pixelsOtherThan(board.canvases.mainBoard, kWhite), 0);

        selectTool(board, host, kEmptyBoardButton);
        EXPECT_EQ(pixelsOtherThan(board.canvases.mainBoard, kWhite), 0);

        useTool(board.tools, 0);
        boardLeftDown(board, host, 5, 5, 1);
        boardMouseMove(board, host, 30, 30, 1);
        boardLeftUp(board, host, 30, 30, 1);
        ASSERT_EQ(board.document.shapeList.count(), 1);
        const QImage* cut = board.document.pictures.picture(board.document.shapeList.at(1).picture);
        ASSERT_NE(cut, nullptr);
        int ghosts = 0;
        for (int y = 0; y < cut->height(); ++y)
            for (int x = 0; x < cut->width(); ++x)
                ghosts += cut->pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(ghosts, 0);
    }
}

// A drag tool keeps its own copy of the kind it was made for: the text it was given may go
// before the tool does (a heap-use-after-free under ASan otherwise).
TEST_F(Tools, ADragToolOutlivesTheKindTextItWasMadeWith)
{
    auto given = std::make_unique<QString>(kKindEllipse);
    auto tool = std::make_shared<DragShapeTool>(*given);
    given.reset();
    const ToolContext c{board, host};
    tool->leftDown(c, QPoint(5, 5), KeyState::None);
    tool->move(c, QPoint(30, 20), KeyState::None);
    tool->leftUp(c, QPoint(30, 20), KeyState::None);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    EXPECT_EQ(board.document.shapeList.at(1).kind, kKindEllipse);
}

TEST_F(Tools, ChoosingAToolHidesTheTextBoxAndDropsTheHandles)
{
    host.boxShown = true;
    host.boxText = QStringLiteral("keep");
    board.document.editedTextShape = 3;
    board.overlay.handlesDrawn = true;
    board.document.selectedShape = 2;
    selectTool(board, host, 2);
    EXPECT_FALSE(host.boxShown);
    EXPECT_EQ(host.boxText, QStringLiteral("keep"));
    EXPECT_EQ(board.document.editedTextShape, 3);
    EXPECT_FALSE(board.overlay.handlesDrawn);
    EXPECT_EQ(board.document.selectedShape, 0);
}

TEST_F(Tools, CtrlEnterStoresANewTextShape)
{
    useTool(board.tools, 1);
    board.canvases.mainBoard.setTextColour(kRed);
    host.boxShown = true;
    host.box = QRect(10, 20, 40, 15);
    host.boxText = QStringLiteral("你好");
    EXPECT_FALSE(commitTextBox(board, host, 13, 0).has_value()); // plain Enter reaches the box
    EXPECT_FALSE(commitTextBox(board, host, 65, 1).has_value());
    EXPECT_TRUE(board.document.shapeList.isEmpty());
    const std::optional<bool> result = commitTextBox(board, host, 13, 1);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    const ShapeRecord& text = board.document.shapeList.at(1);
    EXPECT_EQ(text.kind, kKindText);
    EXPECT_EQ(text.text, QStringLiteral("你好"));
    EXPECT_EQ(text.rect, (Rect{11, 21, 51, 36}));
    EXPECT_EQ(text.style.textColor, qint32(kRed));
    EXPECT_FALSE(host.boxShown);
    EXPECT_TRUE(host.boxText.isEmpty());
}

struct Reopened : Tools {
    void SetUp() override
    {
        Tools::SetUp();
        useTool(board.tools, 1);
        board.document.addShape(makeShape(kKindRectangle, Rect{0, 0, 5, 5}));
        ShapeRecord text = makeShape(kKindText, Rect{20, 20, 60, 35});
        text.text = QStringLiteral("old");
        board.document.addShape(text);
        board.document.addShape(makeShape(kKindEllipse, Rect{70, 0, 79, 9}));
        boardLeftDown(board, host, 30, 25, 0); // reopens shape 2
        ASSERT_EQ(board.document.editedTextShape, 2);
        ASSERT_TRUE(host.boxShown);
        EXPECT_EQ(host.box, QRect(19, 19, 50, 25));
        EXPECT_EQ(host.boxText, QStringLiteral("old"));
        EXPECT_EQ(board.document.selectedShape, 0);
        host.boxText = QStringLiteral("new");
    }
    int textShapesSaying(const QString& s)
    {
        int n = 0;
        for (const ShapeRecord& shape : board.document.shapeList)
            n += shape.kind == kKindText && shape.text == s;
        return n;
    }
};

TEST_F(Reopened, CommitWritesTextAndStyleButNotTheRect)
{
    host.box = QRect(0, 0, 10, 10);
    board.canvases.mainBoard.setTextColour(kBlue);
    commitTextBox(board, host, 13, 1);
    const ShapeRecord& text = board.document.shapeList.at(2);
    EXPECT_EQ(text.text, QStringLiteral("new"));
    EXPECT_EQ(text.rect, (Rect{20, 20, 60, 35}));
    EXPECT_EQ(text.style.textColor, qint32(kBlue));
    EXPECT_EQ(board.document.editedTextShape, 0);
    EXPECT_EQ(board.document.shapeList.count(), 3);
}

TEST_F(Reopened, CommitGrowsTheRectToCoverEveryLine)
{
    const QString text = QStringLiteral("new\nsecond line, a long one\nthird");
    host.boxText = text;
    commitTextBox(board, host, 13, 1);
    const QSize extent = board.canvases.mainBoard.textExtent(text);
    const Rect& rect = board.document.shapeList.at(2).rect;
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 20 + extent.width());
    EXPECT_EQ(rect.bottom, 20 + extent.height());
    EXPECT_EQ(extent.height(), 3 * board.canvases.mainBoard.textExtent(QStringLiteral("new")).height());
}

TEST_F(Reopened, CommitFollowsTheShapeAfterTheListChanged)
{
    const struct {
        const char* what;
        std::function<void(BoardDocument&)> change;
        int wantNew; // shapes saying "new" afterwards
        int wantCount;
    } cases[] = {
        {"a shape below deleted", [](BoardDocument& d) { d.removeShape(1); }, 1, 2},
        {"moved to the top", [](BoardDocument& d) { d.shapeList.move(2, 3); }, 1, 3},
        {"the text deleted", [](BoardDocument& d) { d.removeShape(2); }, 1, 3},
        {"everything cleared", [](BoardDocument& d) { d.clearShapes(); }, 1, 1},
    };
    for (const auto& c : cases) {
        board.document.clearShapes();
        SetUp();
        c.change(board.document);
        commitTextBox(board, host, 13, 1);
        EXPECT_EQ(textShapesSaying(QStringLiteral("new")), c.wantNew) << c.what;
        EXPECT_EQ(board.document.shapeList.count(), c.wantCount) << c.what;
        for (const ShapeRecord& shape : board.document.shapeList)
            EXPECT_TRUE(shape.kind == kKindText || shape.text.isEmpty()) << c.what; // no other shape got text
    }
}

} // namespace

#include "board/cursors.h"

namespace {

TEST(Cursors, SizesAndHotSpots)
{
    const struct {
        BuiltInCursor cursor;
        QSize size;
        QPoint hotSpot;
    } cases[] = {
        {drawingCursorPicture(), {32, 32}, {4, 4}},
        {pickerCursorPicture(), {16, 16}, {2, 14}},
        {eraserCursorPicture(), {32, 32}, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.cursor.picture.size(), c.size);
        EXPECT_EQ(c.cursor.hotSpot, c.hotSpot);
        // The hot spot lies on a drawn pixel, so the click point is visible.
        EXPECT_GT(qAlpha(c.cursor.picture.pixel(c.hotSpot)), 0);
    }
}

} // namespace
