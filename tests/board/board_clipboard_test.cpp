// SPDX-License-Identifier: GPL-3.0-or-later
// The board and the system clipboard (in-process here; another X client: tests/x11), and 清空画板.
#include "board/board_clipboard.h"
#include "board/board_fixture.h"
#include "board/fake_board_host.h"
#include "board/render.h"
#include "board/shape_editing.h"
#include "codec/clipboard.h"
#include "codec/picture.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

struct BoardClipboard : SmallBoard {
    FakeBoardHost host;
    void SetUp() override
    {
        board.canvases.mainBoard.resize(160, 90);
        createWorkBoards(board.canvases);
        QGuiApplication::clipboard()->clear();
    }
};

TEST_F(BoardClipboard, ABitmapOnTheClipboardIsPastedAtThePlacementPoint)
{
    board.document.addShape(makeShape(kKindRectangle, Rect{0, 0, 20, 20}));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    picture.setPixel(0, 0, qRgb(0, 0, 255));
    QGuiApplication::clipboard()->setImage(picture);
    board.document.selectedShape = 1;
    board.document.placementPoint = QPoint(5, 7);
    pasteFromClipboard(board);
    ASSERT_EQ(board.document.shapeList.count(), 2);
    const ShapeRecord& pasted = board.document.shapeList.at(2);
    EXPECT_EQ(pasted.kind, kKindPicture);
    EXPECT_EQ(pasted.rect, (Rect{5, 7, 44, 36}));
    EXPECT_EQ(pasted.points, QList<QPoint>{QPoint(0, 0)});
    EXPECT_EQ(board.document.selectedShape, 1);
    EXPECT_EQ(board.canvases.mainBoard.pixel(5, 7), kBlue);
    EXPECT_EQ(board.canvases.mainBoard.pixel(30, 20), kRed);
}

TEST_F(BoardClipboard, NoBitmapOnTheClipboardPastesNothing)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("文字"));
    EXPECT_EQ(pasteFromClipboard(board), QString()) << "nothing to say";
    EXPECT_TRUE(board.document.shapeList.isEmpty());
}

TEST_F(BoardClipboard, APictureTooLargeIsNotPastedAndTheReasonGivesItsSizeAndTheLimits)
{
    struct Case {
        const char* name;
        QSize size;
        QImage::Format format; // one bit a pixel keeps the large one small here
        const char* told;      // empty: pasted
    };
    const Case cases[] = {
        {"too many pixels", QSize(9000, 9000), QImage::Format_Mono,
         "图片太大：剪贴板上的图片（9000×9000）。图片最多 67108864 像素，宽和高都不超过 32768。"},
        {"too wide", QSize(40000, 20), QImage::Format_RGB32,
         "图片太大：剪贴板上的图片（40000×20）。图片最多 67108864 像素，宽和高都不超过 32768。"},
        {"the widest there may be", QSize(32768, 2), QImage::Format_RGB32, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.size, c.format);
        picture.fill(0);
        QGuiApplication::clipboard()->setImage(picture);
        const int before = board.document.shapeList.count();
        EXPECT_EQ(pasteFromClipboard(board), QString::fromUtf8(c.told));
        EXPECT_EQ(board.document.shapeList.count(), before + (*c.told ? 0 : 1));
    }
}

TEST_F(BoardClipboard, CopyTakesWhatTheBoardShowsUnderTheShape)
{
    board.canvases.mainBoard.setBackgroundColour(kWhite);
    ShapeRecord box = makeShape(kKindRectangle, Rect{10, 10, 110, 60});
    box.style.brushType = 0; // hollow: the shape under it shows through
    board.document.addShape(box);
    board.document.addShape(makeShape(kKindEllipse, Rect{100, 50, 140, 80})); // lies over its corner
    ShapeRecord under = makeShape(kKindRectangle, Rect{20, 20, 30, 30});
    under.style.brushColor = qint32(kGreen);
    board.document.insertShape(1, under);
    redrawShapes(board.document, board.canvases);
    copyShapeToClipboard(board.document, board.canvases, 2);
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(100, 50));
    for (const QPoint p : {QPoint(0, 0), QPoint(15, 15), QPoint(95, 45), QPoint(50, 25)})
        EXPECT_EQ(fromQRgb(copied.pixel(p)), board.canvases.mainBoard.pixel(p.x() + 10, p.y() + 10))
            << p.x() << "," << p.y();
    EXPECT_EQ(fromQRgb(copied.pixel(15, 15)), kGreen);

    // The whole board, then back in as one picture shape.
    copyBoardToClipboard(board.canvases);
    board.document.placementPoint = QPoint(0, 0);
    pasteFromClipboard(board);
    EXPECT_EQ(board.document.shapeList.at(board.document.shapeList.count()).rect, (Rect{0, 0, 159, 89}));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(160, 90));
}

TEST_F(BoardClipboard, ClearBoardEmptiesTheBoardButKeepsTheShapeClipboard)
{
    board.canvases.mainBoard.setBackgroundColour(kWhite);
    ShapeRecord picture = makeShape(kKindPicture, Rect{0, 0, 40, 20}, QPoint(0, frameBackgroundMarker));
    picture.picture = board.document.pictures.add(blackWhitePicture());
    board.document.addShape(picture, PictureHold::Adopt);
    board.document.addShape(makeShape(kKindRectangle, Rect{50, 10, 70, 30}));
    board.document.selectedShape = 2;
    copyShape(board.document);
    host.boxShown = true;
    redrawShapes(board.document, board.canvases);
    clearBoard(board, host);
    EXPECT_TRUE(board.document.shapeList.isEmpty());
    EXPECT_EQ(board.document.selectedShape, 0);
    EXPECT_FALSE(host.boxShown);
    EXPECT_EQ(pixelsOtherThan(board.canvases.mainBoard, kWhite), 0);
    EXPECT_EQ(board.document.pictures.liveCount(), 0);
    board.document.placementPoint = QPoint(5, 5);
    pasteShape(board.document, board.canvases);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{5, 5, 25, 25}));
}

TEST_F(BoardClipboard, PicturesThatCannotBeUsedLeaveTheClipboardAsItWas)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    putPictureOnClipboard(QByteArray("not a picture"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
    board.document.addShape(makeShape(kKindRectangle, Rect{0, 0, 2000000000, 10}));
    copyShapeToClipboard(board.document, board.canvases, 1); // far too large a bitmap: nothing
    copyShapeToClipboard(board.document, board.canvases, 5); // no such shape
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
}

} // namespace
