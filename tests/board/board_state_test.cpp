// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_state.h"
#include "board/render.h"
#include "board_fixture.h"
#include "core/settings.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(ShapeRecord, FreshRecordIsTheNewShapeTemplate)
{
    const ShapeRecord fresh;
    EXPECT_TRUE(fresh.kind.isEmpty());
    EXPECT_EQ(fresh.points, QList<QPoint>{QPoint(0, 0)});
    EXPECT_EQ(fresh.rect, Rect{});
    EXPECT_EQ(fresh.picture, 0);
    EXPECT_TRUE(fresh.text.isEmpty());
    EXPECT_EQ(fresh.style.penType, 0);
    EXPECT_EQ(fresh.style.brushColor, 0);
    EXPECT_EQ(fresh.style.font.size, 9);
    EXPECT_EQ(fresh.style.font.name, QStringLiteral("宋体"));
    EXPECT_EQ(BoardDocument().shapeClipboard, fresh);
}

TEST(ShapeRecord, FrameBackgroundIsKnownByTheMarkerAlone)
{
    ShapeRecord shape;
    shape.kind = kKindPicture;
    shape.points = {QPoint(0, 5534368)};
    EXPECT_TRUE(isFrameBackground(shape));
    shape.points = {QPoint(0, 0)};
    EXPECT_FALSE(isFrameBackground(shape));
}

TEST(ShapeList, IndexesAreOneBasedInZOrder)
{
    ShapeList list;
    for (const QString& kind : {kKindLine, kKindText, kKindEllipse}) {
        ShapeRecord shape;
        shape.kind = kind;
        list.append(shape);
    }
    EXPECT_FALSE(list.isValidIndex(0));
    EXPECT_FALSE(list.isValidIndex(4));
    EXPECT_EQ(list.at(1).kind, kKindLine);

    list.move(1, 3); // to the top
    EXPECT_EQ(list.at(1).kind, kKindText);
    EXPECT_EQ(list.at(3).kind, kKindLine);
    list.move(3, 9); // invalid: nothing moves
    EXPECT_EQ(list.at(3).kind, kKindLine);

    ShapeRecord inserted;
    inserted.kind = kKindArrow;
    list.insert(1, inserted);
    EXPECT_EQ(list.at(1).kind, kKindArrow);
    EXPECT_EQ(list.take(2).kind, kKindText);
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(list.take(7).kind.isEmpty());
    EXPECT_EQ(list.count(), 3);
}

TEST(StyleRecord, ReadBackWhatWasApplied)
{
    StyleRecord style;
    style.drawingUnit = 0;
    style.penType = 2;
    style.drawMode = 6;
    style.penWidth = 3;
    style.penColor = 0x123456;
    style.brushType = 9;
    style.brushColor = 0x654321;
    style.textColor = 0x00FF00;
    style.textBackColor = 0x0000FF;
    style.font.bold = true;
    style.font.size = 14;
    style.font.name = QStringLiteral("黑体");
    Canvas canvas(4, 4);
    applyStyle(canvas, style);
    EXPECT_EQ(styleOf(canvas), style);
}

using Canvases = SmallBoard;

TEST_F(Canvases, CopiesOfTheMainBoardWithEmptyScratchAndHitTestBoards)
{
    for (const Canvas* copy : {&board.canvases.compositeBoard, &board.canvases.savedBoard, &board.canvases.scratchBoard,
                               &board.canvases.rasterBoard, &board.canvases.hitTestBoard})
        EXPECT_EQ(copy->size(), QSize(80, 60));
    EXPECT_EQ(board.canvases.savedBoard.backgroundColour(), kWhite);
    EXPECT_EQ(board.canvases.rasterBoard.pixel(3, 3), kWhite);
    for (const Canvas* empty : {&board.canvases.scratchBoard, &board.canvases.hitTestBoard}) {
        EXPECT_EQ(empty->backgroundColour(), kEmptyBoardColour);
        EXPECT_EQ(empty->pixel(3, 3), kEmptyBoardColour);
    }
}

TEST_F(Canvases, DefaultsWithoutSettingsFile)
{
    TempFolder folder;
    const Settings settings(settingsPathIn(folder.path()));
    int hookSize = -1;
    Colour hookColour = 1;

    applyDrawingDefaults(board.canvases, settings, [&](int size, Colour colour) {
        hookSize = size;
        hookColour = colour;
    });

    const StyleRecord style = readBoardStyle(board.canvases);
    EXPECT_EQ(style.penWidth, 1);
    EXPECT_EQ(style.penColor, 0);
    EXPECT_EQ(style.brushColor, 0xFFFFFF);
    EXPECT_EQ(style.textColor, 0);
    EXPECT_EQ(style.font.size, 9);
    EXPECT_EQ(style.penType, 1);
    EXPECT_EQ(style.brushType, 1);
    EXPECT_EQ(style.drawMode, 12);
    EXPECT_EQ(style.drawingUnit, 0);
    EXPECT_EQ(style.font.name, QStringLiteral("宋体"));
    EXPECT_EQ(hookSize, 9);
    EXPECT_EQ(hookColour, kBlack);
    // The other work boards were copied before the defaults: pen width 0.
    EXPECT_EQ(board.canvases.compositeBoard.penWidth(), 1);
    EXPECT_EQ(board.canvases.savedBoard.penWidth(), 0);
}

TEST_F(Canvases, DefaultsFromTheSettingsFileReachBothBoards)
{
    TempFolder folder;
    Settings settings(settingsPathIn(folder.path()));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyPenWidth), QStringLiteral("abc")));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyPenColour), QStringLiteral("255")));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyBrushColour), QStringLiteral("65280")));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyTextColour), QStringLiteral("16711680")));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyFontSize), QStringLiteral("12")));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyBoardBackground), QStringLiteral("255")));
    board.canvases.mainBoard.setTextBackColour(kGreen); // not one of the six: composite keeps its own

    applyDrawingDefaults(board.canvases, settings);

    for (const Canvas* target : {&board.canvases.mainBoard, &board.canvases.compositeBoard}) {
        EXPECT_EQ(target->penWidth(), 0); // no number
        EXPECT_EQ(target->penColour(), kRed);
        EXPECT_EQ(target->brushColour(), kGreen);
        EXPECT_EQ(target->textColour(), kBlue);
        EXPECT_EQ(target->font().size, 12);
        EXPECT_EQ(target->backgroundColour(), kRed);
        EXPECT_EQ(target->pixel(5, 5), kRed); // cleared to the new background
    }
    EXPECT_EQ(board.canvases.compositeBoard.textBackColour(), kWhite);
}

TEST_F(Canvases, ApplyShapeStyleWritesCompositeBoardOnly)
{
    StyleRecord style = readBoardStyle(board.canvases);
    style.penColor = qint32(kBlue);
    style.font.size = 20;
    applyShapeStyle(board.canvases, style);
    EXPECT_EQ(styleOf(board.canvases.compositeBoard), style);
    EXPECT_EQ(board.canvases.mainBoard.penColour(), kBlack);
}

TEST_F(Canvases, WholeBoardCopies)
{
    board.canvases.mainBoard.setPixel(1, 1, kRed);
    saveMainBoard(board.canvases);
    EXPECT_EQ(board.canvases.savedBoard.pixel(1, 1), kRed);

    board.canvases.compositeBoard.setPixel(2, 2, kBlue);
    saveCompositeBoard(board.canvases);
    EXPECT_EQ(board.canvases.savedBoard.pixel(2, 2), kBlue);
    EXPECT_EQ(board.canvases.savedBoard.pixel(1, 1), kWhite);

    board.canvases.savedBoard.setPixel(3, 3, kGreen);
    restoreCompositeBoard(board.canvases);
    EXPECT_EQ(board.canvases.compositeBoard.pixel(3, 3), kGreen);

    showSavedBoard(board.canvases);
    EXPECT_EQ(board.canvases.mainBoard.pixel(3, 3), kGreen);
    EXPECT_FALSE(board.canvases.previewDrawn);

    board.canvases.compositeBoard.setPixel(4, 4, kRed);
    int notified = 0;
    board.canvases.mainBoardChanged = [&] { ++notified; };
    showCompositeBoard(board.canvases);
    EXPECT_EQ(board.canvases.mainBoard.pixel(4, 4), kRed);
    EXPECT_TRUE(board.canvases.previewDrawn);
    EXPECT_EQ(notified, 1);
}

TEST_F(Canvases, ResizeGivesCompositeAndSavedTheMainSizeOnly)
{
    board.canvases.hitTestBoard.resize(5, 7);
    board.canvases.scratchBoard.resize(9, 9);
    board.canvases.mainBoard.resize(120, 90);
    resizeWorkBoards(board.canvases);
    EXPECT_EQ(board.canvases.compositeBoard.size(), QSize(120, 90));
    EXPECT_EQ(board.canvases.savedBoard.size(), QSize(120, 90));
    EXPECT_EQ(board.canvases.hitTestBoard.size(), QSize(5, 7));
    EXPECT_EQ(board.canvases.scratchBoard.size(), QSize(9, 9));
}

using PictureHolds = SmallBoard;

TEST_F(PictureHolds, CopyOfAPictureShapeSharesTheNumberAndOutlivesTheOriginal)
{
    ShapeRecord original = makeShape(kKindPicture, {0, 0, 4, 2});
    original.picture = board.document.pictures.add(blackWhitePicture());
    const int number = original.picture;
    board.document.addShape(original, PictureHold::Adopt);
    board.document.addShape(board.document.shapeList.at(1)); // a paste: a copy of shape 1
    EXPECT_EQ(board.document.shapeList.at(2).picture, number);
    EXPECT_EQ(board.document.pictures.holds(number), 2);

    board.document.removeShape(1);
    ASSERT_NE(board.document.pictures.picture(number), nullptr);
    redrawShapes(board.document, board.canvases);
    EXPECT_EQ(board.canvases.mainBoard.pixel(0, 0), kBlack);

    board.document.removeShape(1);
    EXPECT_EQ(board.document.pictures.picture(number), nullptr);
}

TEST_F(PictureHolds, ClipboardKeepsThePictureAfterTheListIsCleared)
{
    ShapeRecord shape = makeShape(kKindPicture, {0, 0, 4, 2});
    shape.picture = board.document.pictures.add(blackWhitePicture());
    const int number = shape.picture;
    board.document.addShape(shape, PictureHold::Adopt);
    board.document.setShapeClipboard(board.document.shapeList.at(1));
    board.document.setShapeClipboard(board.document.shapeClipboard); // copying onto itself keeps one hold
    EXPECT_EQ(board.document.pictures.holds(number), 2);

    board.document.clearShapes();
    EXPECT_EQ(board.document.pictures.holds(number), 1);
    board.document.addShape(board.document.shapeClipboard);
    board.document.clearShapeClipboard();
    EXPECT_EQ(board.document.pictures.holds(number), 1);
    board.document.clearShapes();
    EXPECT_EQ(board.document.pictures.picture(number), nullptr);
}

TEST_F(PictureHolds, UnloadReleasesOncePerRecordAndKeepsTheNumbers)
{
    ShapeRecord shape = makeShape(kKindPicture, {0, 0, 4, 2});
    shape.picture = board.document.pictures.add(blackWhitePicture());
    const int number = shape.picture;
    board.document.addShape(shape, PictureHold::Adopt);
    board.document.addShape(shape);
    board.document.addShape(makeShape(kKindRectangle, {0, 0, 5, 5}));
    const int other = board.document.pictures.add(blackWhitePicture()); // held elsewhere
    EXPECT_EQ(board.document.pictures.holds(number), 2);

    unloadShapePictures(board.document);

    EXPECT_EQ(board.document.pictures.picture(number), nullptr);
    EXPECT_NE(board.document.pictures.picture(other), nullptr);
    EXPECT_EQ(board.document.shapeList.at(2).picture, number);
}

} // namespace
