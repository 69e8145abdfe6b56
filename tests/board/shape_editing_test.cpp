// SPDX-License-Identifier: GPL-3.0-or-later
// The shape clipboard, delete, undo and the layer commands.
#include "board/board_fixture.h"
#include "board/render.h"
#include "board/shape_editing.h"
#include "support/fakes.h"

#include <vector>

namespace {

using ShapeEditing = SmallBoard;

// A rectangle told apart from the others by its left edge.
ShapeRecord tagged(int tag)
{
    return makeShape(kKindRectangle, Rect{tag, 1, tag + 5, 6});
}

ShapeRecord frameBackground(BoardDocument& document)
{
    ShapeRecord shape = makeShape(kKindPicture, Rect{0, 0, 4, 2}, QPoint(0, frameBackgroundMarker));
    shape.picture = document.pictures.add(blackWhitePicture());
    return shape;
}

std::vector<int> order(const BoardDocument& document)
{
    std::vector<int> tags;
    for (const ShapeRecord& s : document.shapeList)
        tags.push_back(isFrameBackground(s) ? 0 : s.rect.left);
    return tags;
}

struct LayerCase {
    const char* name;
    void (*command)(BoardDocument&, WorkBoards&, Prompts&);
    bool withFrameBackground; // shape 1 is the frame background (tag 0)
    int selected;
    std::vector<int> expected;
    const char* message; // "" when none is shown
};

TEST_F(ShapeEditing, LayerCommandsSwapTheSelectedShapeWithItsPartner)
{
    const LayerCase cases[] = {
        {"up", moveShapeUp, false, 2, {10, 30, 20, 40}, ""},
        {"up from the top does nothing", moveShapeUp, false, 4, {10, 20, 30, 40}, ""},
        {"down", moveShapeDown, false, 3, {10, 30, 20, 40}, ""},
        {"down from the bottom does nothing", moveShapeDown, false, 1, {10, 20, 30, 40}, ""},
        {"down never goes under the frame", moveShapeDown, true, 2, {0, 20, 30, 40}, ""},
        {"to top swaps with the top shape", moveShapeToTop, false, 1, {40, 20, 30, 10}, ""},
        {"to bottom swaps with shape 1", moveShapeToBottom, false, 3, {30, 20, 10, 40}, ""},
        {"to bottom stops above the frame", moveShapeToBottom, true, 4, {0, 40, 30, 20}, ""},
        {"to bottom right above the frame stays", moveShapeToBottom, true, 2, {0, 20, 30, 40}, ""},
        {"up without selection", moveShapeUp, false, 0, {10, 20, 30, 40}, "请选择要上移的图形。"},
        {"down without selection", moveShapeDown, false, 0, {10, 20, 30, 40}, "请选择要上移的图形。"},
        {"to top without selection", moveShapeToTop, false, 0, {10, 20, 30, 40}, "请选择要移至顶层的图形。"},
        {"to bottom without selection", moveShapeToBottom, false, 0, {10, 20, 30, 40}, "请选择要移至顶层的图形。"},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        board.document.clearShapes();
        if (c.withFrameBackground)
            board.document.addShape(frameBackground(board.document), PictureHold::Adopt);
        for (int tag : {10, 20, 30, 40})
            if (!(c.withFrameBackground && tag == 10))
                board.document.addShape(tagged(tag));
        board.document.selectedShape = c.selected;
        FakePrompts prompts;
        c.command(board.document, board.canvases, prompts);
        EXPECT_EQ(order(board.document), c.expected);
        EXPECT_EQ(board.document.selectedShape, c.selected); // the selection keeps its position
        EXPECT_EQ(prompts.texts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    }
}

TEST_F(ShapeEditing, PasteMovesTheCopyToThePlacementPointWithItsPoints)
{
    ShapeRecord line = makeShape(kKindFreehand, Rect{10, 20, 60, 50});
    line.points = {QPoint(10, 20), QPoint(60, 50), QPoint(30, 40)};
    ShapeRecord box = makeShape(kKindRectangle, Rect{10, 20, 60, 50}, QPoint(7, 9)); // corner size
    for (const ShapeRecord& source : {line, box}) {
        SCOPED_TRACE(source.kind.toStdString());
        board.document.clearShapes();
        board.document.addShape(source);
        board.document.selectedShape = 1;
        copyShape(board.document);
        board.document.placementPoint = QPoint(100, 50);
        pasteShape(board.document, board.canvases);
        ASSERT_EQ(board.document.shapeList.count(), 2);
        const ShapeRecord& pasted = board.document.shapeList.at(2);
        EXPECT_EQ(pasted.rect, (Rect{100, 50, 150, 80}));
        if (source.kind == kKindFreehand)
            EXPECT_EQ(pasted.points, (QList<QPoint>{{100, 50}, {150, 80}, {120, 70}}));
        else
            EXPECT_EQ(pasted.points, source.points);
        EXPECT_EQ(board.document.selectedShape, 1);
        EXPECT_EQ(board.document.shapeList.at(1), source); // the original stays where it was
    }
}

TEST_F(ShapeEditing, PasteWithAnEmptyClipboardDoesNothing)
{
    board.document.addShape(tagged(10));
    pasteShape(board.document, board.canvases);
    EXPECT_EQ(board.document.shapeList.count(), 1);
}

TEST_F(ShapeEditing, APictureSharedByCopiesOutlivesEachOfThem)
{
    board.canvases.mainBoard.setBackgroundColour(kGreen);
    ShapeRecord picture = makeShape(kKindPicture, Rect{0, 0, 40, 20});
    picture.picture = board.document.pictures.add(blackWhitePicture());
    board.document.addShape(picture, PictureHold::Adopt);
    board.document.selectedShape = 1;
    copyShape(board.document);
    deleteShape(board);
    EXPECT_EQ(board.document.shapeList.count(), 0);
    EXPECT_EQ(board.document.selectedShape, 0);

    board.document.placementPoint = QPoint(30, 30);
    pasteShape(board.document, board.canvases);
    pasteShape(board.document, board.canvases);
    board.document.selectedShape = 1;
    cutShape(board); // the clipboard still holds it
    undoLastShape(board.document, board.canvases);
    EXPECT_TRUE(board.document.shapeList.isEmpty());
    pasteShape(board.document, board.canvases);
    redrawShapes(board.document, board.canvases);
    EXPECT_EQ(board.canvases.mainBoard.pixel(35, 35), kBlack);
    EXPECT_EQ(board.canvases.mainBoard.pixel(65, 35), kWhite);
    board.document.clearShapes();
    board.document.clearShapeClipboard();
    EXPECT_EQ(board.document.pictures.liveCount(), 0); // and nothing is held twice
}

TEST_F(ShapeEditing, CutAndUndoTakeShapesOffTheBoard)
{
    board.canvases.mainBoard.setBackgroundColour(kWhite);
    board.document.addShape(frameBackground(board.document), PictureHold::Adopt);
    board.document.addShape(tagged(10));
    board.document.addShape(tagged(30));
    board.document.selectedShape = 2;
    cutShape(board);
    EXPECT_EQ(order(board.document), (std::vector<int>{0, 30}));
    EXPECT_EQ(board.document.selectedShape, 0);
    EXPECT_EQ(board.document.shapeClipboard.rect.left, 10);

    board.document.selectedShape = 2;
    undoLastShape(board.document, board.canvases);
    EXPECT_EQ(order(board.document), (std::vector<int>{0}));
    EXPECT_EQ(board.document.selectedShape, 0);
    EXPECT_EQ(pixelsOtherThan(board.canvases.mainBoard, kWhite), 4); // the black half of the frame
    undoLastShape(board.document, board.canvases);                   // the frame background goes last
    undoLastShape(board.document, board.canvases);
    EXPECT_TRUE(board.document.shapeList.isEmpty());
    EXPECT_EQ(pixelsOtherThan(board.canvases.mainBoard, kWhite), 0);
}

} // namespace
