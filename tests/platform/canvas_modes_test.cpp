// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen draw modes on every kind of shape, and what they leave alone.
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr Colour kBoard = 0x3366CC;
constexpr Colour kPen = 0x55AA0F;
constexpr Colour kBrush = 0x0F0FF0;
constexpr Colour kWhite = 0xFFFFFF;

// The binary raster operations, item i being operation number i + 1.
Colour rasterOp(int mode, Colour p, Colour d)
{
    Colour r = 0;
    switch (mode) {
    case 0:
        r = 0;
        break;
    case 1:
        r = ~(p | d);
        break;
    case 2:
        r = ~p & d;
        break;
    case 3:
        r = ~p;
        break;
    case 4:
        r = p & ~d;
        break;
    case 5:
        r = ~d;
        break;
    case 6:
        r = p ^ d;
        break;
    case 7:
        r = ~(p & d);
        break;
    case 8:
        r = p & d;
        break;
    case 9:
        r = ~(p ^ d);
        break;
    case 10:
        r = d;
        break;
    case 11:
        r = ~p | d;
        break;
    case 12:
        r = p;
        break;
    case 13:
        r = p | ~d;
        break;
    case 14:
        r = p | d;
        break;
    case 15:
        r = 0xFFFFFF;
        break;
    }
    return r & 0xFFFFFF;
}

struct ShapeCase {
    const char* name;
    bool filled;
    std::function<void(Canvas&)> draw;
};

const std::vector<ShapeCase>& shapes()
{
    static const std::vector<ShapeCase> list = {
        {"line", false, [](Canvas& c) { c.drawLine(3, 4, 30, 20); }},
        {"steep line", false, [](Canvas& c) { c.drawLine(30, 2, 25, 27); }},
        {"rectangle", true, [](Canvas& c) { c.drawRectangle(5, 5, 30, 22); }},
        {"rounded rectangle", true, [](Canvas& c) { c.drawRoundedRectangle(5, 5, 35, 25, 12, 8); }},
        {"ellipse", true, [](Canvas& c) { c.drawEllipse(4, 3, 34, 26); }},
        {"polygon", true,
         [](Canvas& c) {
             c.drawPolygon({QPoint(5, 5), QPoint(35, 10), QPoint(20, 25), QPoint(8, 20)});
         }},
        {"crossed polygon", true,
         [](Canvas& c) {
             c.drawPolygon({QPoint(3, 3), QPoint(36, 26), QPoint(36, 3), QPoint(3, 26)});
         }},
    };
    return list;
}

struct PenCase {
    int type, width;
};
constexpr PenCase kPens[] = {{1, 1}, {1, 5}, {1, 4}, {6, 4}, {3, 1}};
constexpr int kBrushes[] = {1, 4}; // solid, diagonal cross hatch

Canvas board(Colour colour, const PenCase& pen, int brush)
{
    Canvas c(40, 30);
    c.setBackgroundColour(colour);
    c.clear();
    c.setPenType(pen.type);
    c.setPenWidth(pen.width);
    c.setPenColour(kPen);
    c.setBrushType(brush);
    c.setBrushColour(kBrush);
    return c;
}

TEST(CanvasModes, EveryModeCombinesPenAndBrushWithTheBoardOncePerPixel)
{
    for (const ShapeCase& shape : shapes()) {
        for (const PenCase& pen : kPens) {
            for (int brush : kBrushes) {
                // Where pen and brush go, from a copy-mode drawing on white.
                Canvas coverage = board(kWhite, pen, brush);
                shape.draw(coverage);
                int penPixels = 0, fillPixels = 0;
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 40; ++x) {
                        penPixels += coverage.pixel(x, y) == kPen;
                        fillPixels += coverage.pixel(x, y) == kBrush;
                    }
                ASSERT_GT(penPixels, 0) << shape.name;
                ASSERT_EQ(fillPixels > 0, shape.filled) << shape.name;

                for (int mode = 0; mode < kDrawModeCount; ++mode) {
                    SCOPED_TRACE(testing::Message() << shape.name << " pen " << pen.type << "/" << pen.width
                                                    << " brush " << brush << " mode " << mode);
                    Canvas c = board(kBoard, pen, brush);
                    c.setDrawMode(mode);
                    shape.draw(c);
                    int wrong = 0;
                    for (int y = 0; y < 30; ++y)
                        for (int x = 0; x < 40; ++x) {
                            const Colour covered = coverage.pixel(x, y);
                            const Colour want = covered == kPen     ? rasterOp(mode, kPen, kBoard)
                                                : covered == kBrush ? rasterOp(mode, kBrush, kBoard)
                                                                    : kBoard;
                            wrong += c.pixel(x, y) != want;
                            wrong += qAlpha(c.image().pixel(x, y)) != 0xFF;
                        }
                    EXPECT_EQ(wrong, 0);
                }
            }
        }
    }
}

TEST(CanvasModes, XorTwiceRestoresTheBoard)
{
    for (const ShapeCase& shape : shapes()) {
        for (const PenCase& pen : kPens) {
            SCOPED_TRACE(testing::Message() << shape.name << " pen " << pen.type << "/" << pen.width);
            Canvas c = board(kBoard, pen, 30); // a pattern brush
            const QImage before = c.image().copy();
            c.setDrawMode(6);
            shape.draw(c);
            EXPECT_NE(c.image(), before);
            shape.draw(c);
            EXPECT_EQ(c.image(), before);
        }
    }
}

TEST(CanvasModes, TextPicturesPixelsAndCopiesIgnoreTheMode)
{
    Canvas c(60, 30);
    c.setDrawMode(6); // XOR
    c.setTextColour(0x0000FF);
    c.setTextBackColour(0x00FF00);
    c.drawText(0, 0, QStringLiteral("Ab"));
    const QSize extent = c.textExtent(QStringLiteral("Ab"));
    int textPixels = 0;
    for (int y = 0; y < extent.height(); ++y)
        for (int x = 0; x < extent.width(); ++x) {
            const Colour p = c.pixel(x, y);
            EXPECT_TRUE(p == 0x0000FF || p == 0x00FF00) << x << "," << y;
            textPixels += p == 0x0000FF;
        }
    EXPECT_GT(textPixels, 0);

    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(qRgb(0x12, 0x34, 0x56));
    c.setDrawMode(0); // black
    c.drawPicture(picture, 40, 0, 2, 2);
    EXPECT_EQ(c.pixel(40, 0), 0x563412u);
    c.setPixel(50, 0, 0x123456);
    EXPECT_EQ(c.pixel(50, 0), 0x123456u);

    Canvas target(10, 10);
    target.setDrawMode(15);
    target.copyFrom(c, 40, 0, 2, 2, 0, 0);
    EXPECT_EQ(target.pixel(1, 1), 0x563412u);
}

} // namespace
