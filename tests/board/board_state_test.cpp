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
    EXPECT_EQ(BoardGlobals().shapeClipboard, fresh);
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

using WorkBoards = SmallBoard;

TEST_F(WorkBoards, CopiesOfTheMainBoardWithEmptyScratchAndHitTestBoards)
{
    for (const Canvas* copy : {&board.compositeBoard, &board.savedBoard, &board.scratchBoard,
                               &board.rasterBoard, &board.hitTestBoard})
        EXPECT_EQ(copy->size(), QSize(80, 60));
    EXPECT_EQ(board.savedBoard.backgroundColour(), kWhite);
    EXPECT_EQ(board.rasterBoard.pixel(3, 3), kWhite);
    for (const Canvas* empty : {&board.scratchBoard, &board.hitTestBoard}) {
        EXPECT_EQ(empty->backgroundColour(), kEmptyBoardColour);
        EXPECT_EQ(empty->pixel(3, 3), kEmptyBoardColour);
    }
}

TEST_F(WorkBoards, DefaultsWithoutSettingsFile)
{
    TempFolder folder;
    const Settings settings(settingsPathIn(folder.path()));
    int hookSize = -1;
    Colour hookColour = 1;

    applyDrawingDefaults(board, settings, [&](int size, Colour colour) {
        hookSize = size;
        hookColour = colour;
    });

    const StyleRecord style = readBoardStyle(board);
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
    EXPECT_EQ(board.compositeBoard.penWidth(), 1);
    EXPECT_EQ(board.savedBoard.penWidth(), 0);
}

TEST_F(WorkBoards, DefaultsFromTheSettingsFileReachBothBoards)
{
    TempFolder folder;
    Settings settings(settingsPathIn(folder.path()));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyPenWidth), QStringLiteral("abc")));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyPenColour), QStringLiteral("255")));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyBrushColour), QStringLiteral("65280")));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyTextColour), QStringLiteral("16711680")));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyFontSize), QStringLiteral("12")));
    ASSERT_TRUE(settings.writeDrawingSetting(QString::fromUtf8(kKeyBoardBackground), QStringLiteral("255")));
    board.mainBoard.setTextBackColour(kGreen); // not one of the six: composite keeps its own

    applyDrawingDefaults(board, settings);

    for (const Canvas* target : {&board.mainBoard, &board.compositeBoard}) {
        EXPECT_EQ(target->penWidth(), 0); // no number
        EXPECT_EQ(target->penColour(), kRed);
        EXPECT_EQ(target->brushColour(), kGreen);
        EXPECT_EQ(target->textColour(), kBlue);
        EXPECT_EQ(target->font().size, 12);
        EXPECT_EQ(target->backgroundColour(), kRed);
        EXPECT_EQ(target->pixel(5, 5), kRed); // cleared to the new background
    }
    EXPECT_EQ(board.compositeBoard.textBackColour(), kWhite);
}

TEST_F(WorkBoards, ApplyShapeStyleWritesCompositeBoardOnly)
{
    StyleRecord style = readBoardStyle(board);
    style.penColor = qint32(kBlue);
    style.font.size = 20;
    applyShapeStyle(board, style);
    EXPECT_EQ(styleOf(board.compositeBoard), style);
    EXPECT_EQ(board.mainBoard.penColour(), kBlack);
}

TEST_F(WorkBoards, WholeBoardCopies)
{
    board.mainBoard.setPixel(1, 1, kRed);
    saveMainBoard(board);
    EXPECT_EQ(board.savedBoard.pixel(1, 1), kRed);

    board.compositeBoard.setPixel(2, 2, kBlue);
    saveCompositeBoard(board);
    EXPECT_EQ(board.savedBoard.pixel(2, 2), kBlue);
    EXPECT_EQ(board.savedBoard.pixel(1, 1), kWhite);

    board.savedBoard.setPixel(3, 3, kGreen);
    restoreCompositeBoard(board);
    EXPECT_EQ(board.compositeBoard.pixel(3, 3), kGreen);

    showSavedBoard(board);
    EXPECT_EQ(board.mainBoard.pixel(3, 3), kGreen);
    EXPECT_FALSE(board.previewDrawn);

    board.compositeBoard.setPixel(4, 4, kRed);
    int notified = 0;
    board.mainBoardChanged = [&] { ++notified; };
    showCompositeBoard(board);
    EXPECT_EQ(board.mainBoard.pixel(4, 4), kRed);
    EXPECT_TRUE(board.previewDrawn);
    EXPECT_EQ(notified, 1);
}

TEST_F(WorkBoards, ResizeGivesCompositeAndSavedTheMainSizeOnly)
{
    board.hitTestBoard.resize(5, 7);
    board.scratchBoard.resize(9, 9);
    board.mainBoard.resize(120, 90);
    resizeWorkBoards(board);
    EXPECT_EQ(board.compositeBoard.size(), QSize(120, 90));
    EXPECT_EQ(board.savedBoard.size(), QSize(120, 90));
    EXPECT_EQ(board.hitTestBoard.size(), QSize(5, 7));
    EXPECT_EQ(board.scratchBoard.size(), QSize(9, 9));
}

using PictureHolds = SmallBoard;

TEST_F(PictureHolds, CopyOfAPictureShapeSharesTheNumberAndOutlivesTheOriginal)
{
    ShapeRecord original = makeShape(kKindPicture, {0, 0, 4, 2});
    original.picture = board.pictures.add(blackWhitePicture());
    const int number = original.picture;
    board.addShape(original, PictureHold::Adopt);
    board.addShape(board.shapeList.at(1)); // a paste: a copy of shape 1
    EXPECT_EQ(board.shapeList.at(2).picture, number);
    EXPECT_EQ(board.pictures.holds(number), 2);

    board.removeShape(1);
    ASSERT_NE(board.pictures.picture(number), nullptr);
    redrawShapes(board);
    EXPECT_EQ(board.mainBoard.pixel(0, 0), kBlack);

    board.removeShape(1);
    EXPECT_EQ(board.pictures.picture(number), nullptr);
}

TEST_F(PictureHolds, ClipboardKeepsThePictureAfterTheListIsCleared)
{
    ShapeRecord shape = makeShape(kKindPicture, {0, 0, 4, 2});
    shape.picture = board.pictures.add(blackWhitePicture());
    const int number = shape.picture;
    board.addShape(shape, PictureHold::Adopt);
    board.setShapeClipboard(board.shapeList.at(1));
    board.setShapeClipboard(board.shapeClipboard); // copying onto itself keeps one hold
    EXPECT_EQ(board.pictures.holds(number), 2);

    board.clearShapes();
    EXPECT_EQ(board.pictures.holds(number), 1);
    board.addShape(board.shapeClipboard);
    board.clearShapeClipboard();
    EXPECT_EQ(board.pictures.holds(number), 1);
    board.clearShapes();
    EXPECT_EQ(board.pictures.picture(number), nullptr);
}

TEST_F(PictureHolds, UnloadReleasesOncePerRecordAndKeepsTheNumbers)
{
    ShapeRecord shape = makeShape(kKindPicture, {0, 0, 4, 2});
    shape.picture = board.pictures.add(blackWhitePicture());
    const int number = shape.picture;
    board.addShape(shape, PictureHold::Adopt);
    board.addShape(shape);
    board.addShape(makeShape(kKindRectangle, {0, 0, 5, 5}));
    const int other = board.pictures.add(blackWhitePicture()); // held elsewhere
    EXPECT_EQ(board.pictures.holds(number), 2);

    unloadShapePictures(board);

    EXPECT_EQ(board.pictures.picture(number), nullptr);
    EXPECT_NE(board.pictures.picture(other), nullptr);
    EXPECT_EQ(board.shapeList.at(2).picture, number);
}

} // namespace
