// SPDX-License-Identifier: GPL-3.0-or-later
// 旋转, 水平翻转, 垂直翻转: the target chosen, the picture turned or mirrored, the rect.
#include "board/board_fixture.h"
#include "board/picture_transform.h"
#include "platform/bitmap_ops.h"
#include "support/fakes.h"

namespace {

struct PictureTransform : SmallBoard {
    FakePrompts prompts;

    // A picture shape of a w × h picture whose pixel (x, y) has a colour of its own.
    int addPicture(int w, int h, Rect rect, bool frame = false)
    {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb(x * 2, y * 4, 128));
        ShapeRecord shape = makeShape(kKindPicture, rect, QPoint(0, frame ? frameBackgroundMarker : 0));
        shape.picture = board.document.pictures.add(image);
        board.document.addShape(shape, PictureHold::Adopt);
        return board.document.shapeList.count();
    }
    const QImage& pictureOf(int index)
    {
        return *board.document.pictures.picture(board.document.shapeList.at(index).picture);
    }
};

TEST_F(PictureTransform, TargetIsTheSelectionOrElseTheFrameBackground)
{
    struct Case {
        const char* name;
        bool frame;     // a frame background at position 1
        bool rectangle; // a rectangle on top, selected
        const char* rotateMessage;
        const char* flipMessage;
    };
    const Case cases[] = {
        {"empty board", false, false, "请先要旋转的图片", "请先要翻转的图片"},
        {"shapes but no frame", false, true, "只能对图片进行旋转", "只能对图片进行翻转"},
        {"frame background, no selection", true, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.document.clearShapes();
        board.document.selectedShape = 0;
        prompts.shown.clear();
        if (c.frame)
            addPicture(20, 10, Rect{0, 0, 20, 10}, true);
        if (c.rectangle) {
            board.document.addShape(makeShape(kKindRectangle, Rect{1, 1, 9, 9}));
            board.document.selectedShape = board.document.shapeList.count();
        }
        const ShapeList before = board.document.shapeList;
        prompts.textAnswers = {QStringLiteral("90")};
        rotatePicture(board, prompts);
        flipPicture(board.document, board.canvases, prompts, true, false);
        QStringList expected;
        for (const char* m : {c.rotateMessage, c.flipMessage})
            if (*m)
                expected << QString::fromUtf8(m);
        EXPECT_EQ(prompts.texts(), expected.isEmpty() ? QStringList{"输入要旋转的角度："} : expected);
        if (c.frame) {
            EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{5, -5, 15, 15})); // turned, still the frame
            EXPECT_TRUE(isFrameBackground(board.document.shapeList.at(1)));
        } else {
            EXPECT_EQ(board.document.shapeList.count(), before.count());
        }
    }
}

TEST_F(PictureTransform, RotateRecentresTheRectOnTheTurnedPicture)
{
    struct Case {
        const char* angle;
        Rect expected;
        QSize picture;
    };
    const Case cases[] = {
        {"90", Rect{25, -25, 75, 75}, QSize(50, 100)}, {"-90", Rect{25, -25, 75, 75}, QSize(50, 100)},
        {"180", Rect{0, 0, 100, 50}, QSize(100, 50)},  {"0", Rect{0, 0, 100, 50}, QSize(100, 50)},
        {"abc", Rect{0, 0, 100, 50}, QSize(100, 50)}, // no number reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        board.document.clearShapes();
        const int index = addPicture(100, 50, Rect{0, 0, 100, 50});
        board.document.selectedShape = index;
        prompts.textAnswers = {QString::fromUtf8(c.angle)};
        rotatePicture(board, prompts);
        EXPECT_EQ(board.document.shapeList.at(index).rect, c.expected);
        EXPECT_EQ(pictureOf(index).size(), c.picture);
    }
    // A quarter turn moves each pixel exactly: the top-left corner goes to the top-right.
    board.document.clearShapes();
    board.document.selectedShape = addPicture(100, 50, Rect{0, 0, 100, 50});
    prompts.textAnswers = {QStringLiteral("90")};
    rotatePicture(board, prompts);
    EXPECT_EQ(pictureOf(1).pixel(49, 0), qRgb(0, 0, 128));
    EXPECT_EQ(pictureOf(1).pixel(0, 99), qRgb(198, 196, 128));
}

TEST_F(PictureTransform, RotateCancelledOrSmallerRectChangesOnlyWhatItShould)
{
    const int index = addPicture(100, 50, Rect{0, 0, 40, 20});
    board.document.selectedShape = index;
    const int before = board.document.shapeList.at(index).picture;
    rotatePicture(board, prompts); // cancelled: no answer
    EXPECT_EQ(board.document.shapeList.at(index).picture, before);
    // The picture is cut to the rect's size before it turns.
    prompts.textAnswers = {QStringLiteral("0")};
    rotatePicture(board, prompts);
    EXPECT_EQ(pictureOf(index).size(), QSize(40, 20));
    EXPECT_EQ(board.document.pictures.liveCount(), 1); // the old picture was let go
}

TEST_F(PictureTransform, AnOddAngleFillsTheCornersWithTheBoardBackground)
{
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QImage turned = rotateBitmap(red, 45, kBlue);
    EXPECT_NEAR(turned.width(), 57, 1);
    EXPECT_EQ(turned.width(), turned.height());
    EXPECT_EQ(turned.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(turned.pixel(turned.width() / 2, turned.height() / 2), qRgb(255, 0, 0));
    EXPECT_EQ(turned.pixel(turned.width() / 2, 1), qRgb(255, 0, 0)); // the turned corner reaches the edge
}

TEST_F(PictureTransform, FlippingTwiceGivesThePictureBack)
{
    const int index = addPicture(6, 3, Rect{5, 5, 17, 11});
    board.document.selectedShape = index;
    const QImage original = pictureOf(index);
    for (const auto& [h, v] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        flipPicture(board.document, board.canvases, prompts, h, v);
        EXPECT_EQ(pictureOf(index), original.mirrored(h, v));
        flipPicture(board.document, board.canvases, prompts, h, v);
        EXPECT_EQ(pictureOf(index), original);
        EXPECT_EQ(board.document.shapeList.at(index).rect, (Rect{5, 5, 17, 11}));
    }
    // The shape is drawn again stretched to its rect: its top-left pixel now shows the picture's top-right.
    flipPicture(board.document, board.canvases, prompts, true, false);
    EXPECT_EQ(board.canvases.mainBoard.pixel(5, 5), fromQRgb(qRgb(10, 0, 128)));
}

} // namespace
