// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/canvas.h"

#include "codec/picture.h"
#include "platform/brush_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kPen = 0x0000FF;
constexpr Colour kBrush = 0xFF0000;

// The smallest box holding every pixel that is not the colour; null when none.
QRect boxOfOthers(const Canvas& c, Colour colour = kWhite)
{
    QRect box;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) != colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

int count(const Canvas& c, Colour colour, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += c.pixel(x, y) == colour;
    return n;
}

Canvas styled(int width, int height, int penType = 1, int penWidth = 1, int brushType = 1)
{
    Canvas c(width, height);
    c.setPenColour(kPen);
    c.setBrushColour(kBrush);
    c.setPenType(penType);
    c.setPenWidth(penWidth);
    c.setBrushType(brushType);
    return c;
}

TEST(Canvas, StartsWhiteWithTheInitialStyle)
{
    Canvas c(8, 4);
    EXPECT_EQ(c.size(), QSize(8, 4));
    EXPECT_FALSE(boxOfOthers(c).isValid());
    EXPECT_EQ(c.image().format(), QImage::Format_RGB32);
    EXPECT_EQ(c.penType(), 1);
    EXPECT_EQ(c.penWidth(), 0);
    EXPECT_EQ(c.brushType(), 1);
    EXPECT_EQ(c.brushColour(), kWhite);
    EXPECT_EQ(c.drawMode(), kDrawModeCopyPen);
    EXPECT_EQ(c.drawingUnit(), 0);
    EXPECT_EQ(c.font(), CanvasFont{});
}

TEST(Canvas, OutOfRangeItemsFallBackToTheDefaults)
{
    Canvas c(4, 4);
    for (int bad : {-1, 99, INT_MIN, INT_MAX}) {
        c.setPenType(bad);
        c.setBrushType(bad);
        c.setDrawMode(bad);
        c.setDrawingUnit(bad);
        EXPECT_EQ(c.penType(), 1);
        EXPECT_EQ(c.brushType(), 1);
        EXPECT_EQ(c.drawMode(), kDrawModeCopyPen);
        EXPECT_EQ(c.drawingUnit(), 0);
    }
}

TEST(Canvas, RectangleCoversLeftToRightMinusOne)
{
    for (const QRect& given : {QRect(QPoint(10, 10), QPoint(20, 15)), QRect(QPoint(20, 15), QPoint(10, 10)),
                               QRect(QPoint(20, 10), QPoint(10, 15))}) {
        Canvas c = styled(30, 30);
        c.drawRectangle(given.left(), given.top(), given.right(), given.bottom());
        EXPECT_EQ(boxOfOthers(c), QRect(QPoint(10, 10), QPoint(19, 14)));
        for (int y = 10; y <= 14; ++y)
            for (int x = 10; x <= 19; ++x) {
                const bool border = x == 10 || x == 19 || y == 10 || y == 14;
                EXPECT_EQ(c.pixel(x, y), border ? kPen : kBrush) << x << "," << y;
            }
    }
}

TEST(Canvas, AreasWithoutWidthOrHeightDrawNothing)
{
    Canvas c = styled(30, 30, 1, 5);
    c.drawRectangle(10, 10, 10, 20);
    c.drawEllipse(10, 10, 20, 10);
    c.drawRoundedRectangle(5, 5, 5, 5, 3, 3);
    EXPECT_FALSE(boxOfOthers(c).isValid());
}

TEST(Canvas, NullPenLetsTheBrushCoverTheWholeBox)
{
    Canvas c = styled(30, 30, 0);
    c.drawRectangle(10, 10, 20, 15);
    EXPECT_EQ(boxOfOthers(c), QRect(QPoint(10, 10), QPoint(19, 14)));
    EXPECT_EQ(count(c, kBrush, QRect(10, 10, 10, 5)), 50);
    c.drawLine(0, 0, 29, 29);
    EXPECT_EQ(c.pixel(5, 5), kWhite);
}

TEST(Canvas, OnePixelLinesLeaveOutTheirEndPixel)
{
    struct Case {
        QPoint from, to;
        std::vector<QPoint> pixels;
    };
    const Case cases[] = {
        {{0, 0}, {5, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {{5, 2}, {0, 2}, {{5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 2}}},
        {{3, 0}, {3, 3}, {{3, 0}, {3, 1}, {3, 2}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{4, 4}, {4, 4}, {}},
    };
    for (const Case& t : cases) {
        Canvas c = styled(8, 8);
        c.drawLine(t.from.x(), t.from.y(), t.to.x(), t.to.y());
        int changed = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                changed += c.pixel(x, y) != kWhite;
        EXPECT_EQ(changed, int(t.pixels.size())) << t.from.x() << "," << t.from.y();
        for (const QPoint& p : t.pixels)
            EXPECT_EQ(c.pixel(p.x(), p.y()), kPen) << p.x() << "," << p.y();
    }
}

TEST(Canvas, ShallowLineStepsOncePerColumnWithoutGaps)
{
    Canvas c = styled(40, 20);
    c.drawLine(2, 3, 32, 13);
    int previous = -1;
    for (int x = 2; x < 32; ++x) {
        int row = -1, inColumn = 0;
        for (int y = 0; y < 20; ++y)
            if (c.pixel(x, y) == kPen) {
                row = y;
                ++inColumn;
            }
        ASSERT_EQ(inColumn, 1) << x;
        if (previous >= 0) {
            EXPECT_TRUE(row == previous || row == previous + 1) << x;
        }
        previous = row;
    }
    EXPECT_EQ(c.pixel(2, 3), kPen);
    EXPECT_EQ(previous, 13); // x = 31 lies 9.67 rows down: the nearest row
}

TEST(Canvas, WidePensAreCentredOnTheOutline)
{
    // A pen of width w reaches w / 2 pixels outside the box, rounded down.
    for (int w : {2, 3, 4, 5, 10}) {
        Canvas c = styled(60, 60, 1, w);
        c.drawRectangle(20, 20, 40, 35);
        EXPECT_EQ(boxOfOthers(c), QRect(QPoint(20 - w / 2, 20 - w / 2), QPoint(39 + w / 2, 34 + w / 2))) << w;
        EXPECT_EQ(c.pixel(30, 20), kPen) << w;
        EXPECT_EQ(c.pixel(30, 27), kBrush) << w;

        Canvas e = styled(60, 60, 1, w);
        e.drawEllipse(20, 20, 40, 35);
        const QRect box = boxOfOthers(e);
        EXPECT_TRUE(QRect(QPoint(20 - w / 2, 20 - w / 2), QPoint(39 + w / 2, 34 + w / 2)).contains(box)) << w;
        EXPECT_GE(box.width(), 20 + 2 * (w / 2) - 2) << w;
        EXPECT_EQ(e.pixel(30, 27), kBrush) << w;
    }
}

TEST(Canvas, WideLinesHaveRoundCapsAndTheirWidth)
{
    Canvas c = styled(60, 40, 1, 5);
    c.drawLine(10, 20, 40, 20);
    for (int x = 10; x <= 40; ++x) {
        EXPECT_EQ(count(c, kPen, QRect(x, 0, 1, 40)), 5) << x;
        EXPECT_EQ(c.pixel(x, 17), kWhite);
    }
    EXPECT_EQ(c.pixel(8, 20), kPen); // the cap reaches past the end points
    EXPECT_EQ(c.pixel(42, 20), kPen);
    EXPECT_EQ(c.pixel(8, 18), kWhite); // and is round
}

TEST(Canvas, InsideFramePenStaysInTheBox)
{
    const std::function<void(Canvas&)> shapes[] = {
        [](Canvas& c) { c.drawRectangle(10, 10, 40, 30); },
        [](Canvas& c) { c.drawEllipse(10, 10, 40, 30); },
        [](Canvas& c) { c.drawRoundedRectangle(10, 10, 40, 30, 12, 12); },
    };
    for (const auto& draw : shapes) {
        for (int w : {2, 6, 15, 100}) {
            Canvas c = styled(50, 40, 6, w);
            draw(c);
            const QRect box = boxOfOthers(c);
            EXPECT_TRUE(QRect(QPoint(10, 10), QPoint(39, 29)).contains(box)) << w;
            EXPECT_EQ(c.pixel(25, 10), kPen) << w;
            EXPECT_EQ(c.pixel(25, std::min(10 + w - 1, 29)), kPen) << w;
            if (2 * w < 20) {
                EXPECT_EQ(c.pixel(25, 10 + w), kBrush) << w;
            }
        }
    }
}

TEST(Canvas, StyledPensAreDashedOnlyWhenThin)
{
    for (int type = 2; type <= 5; ++type) {
        Canvas thin = styled(110, 40, type, 1, 0);
        thin.drawLine(0, 5, 100, 5);
        const int drawn = count(thin, kPen, QRect(0, 5, 100, 1));
        EXPECT_GT(drawn, 20) << type;
        EXPECT_LT(drawn, 90) << type;

        Canvas wide = styled(110, 40, type, 3, 0);
        wide.drawLine(0, 5, 100, 5);
        EXPECT_EQ(count(wide, kPen, QRect(0, 5, 101, 1)), 101) << type;

        // Closed outlines are dashed all the way round, the brush staying inside them.
        Canvas box = styled(110, 40, type, 1, 1);
        box.drawRectangle(10, 10, 100, 30);
        EXPECT_LT(count(box, kPen, QRect(10, 10, 1, 20)), 20) << type;
        EXPECT_GT(count(box, kPen, QRect(10, 10, 1, 20)), 0) << type;
        EXPECT_LT(count(box, kPen, QRect(10, 29, 90, 1)), 90) << type;
        EXPECT_EQ(count(box, kBrush, QRect(10, 10, 90, 1)), 0) << type;
        Canvas ring = styled(110, 40, type, 1, 0);
        ring.drawEllipse(10, 5, 100, 35);
        const int ellipse = count(ring, kPen, QRect(0, 0, 110, 40));
        Canvas solid = styled(110, 40, 1, 1, 0);
        solid.drawEllipse(10, 5, 100, 35);
        EXPECT_LT(ellipse, count(solid, kPen, QRect(0, 0, 110, 40))) << type;
        EXPECT_GT(ellipse, 0) << type;
    }
}

TEST(Canvas, EllipseAndRoundedRectangleFitTheBoxSymmetrically)
{
    Canvas e = styled(40, 40);
    e.drawEllipse(5, 8, 35, 28);
    EXPECT_EQ(boxOfOthers(e), QRect(QPoint(5, 8), QPoint(34, 27)));
    for (int y = 8; y < 28; ++y)
        for (int x = 5; x < 35; ++x)
            ASSERT_EQ(e.pixel(x, y), e.pixel(39 - x, y)) << x << "," << y;
    EXPECT_EQ(e.pixel(5, 8), kWhite);

    Canvas r = styled(40, 40);
    r.drawRoundedRectangle(5, 8, 35, 28, 10, 6);
    EXPECT_EQ(boxOfOthers(r), QRect(QPoint(5, 8), QPoint(34, 27)));
    EXPECT_EQ(r.pixel(5, 8), kWhite);
    EXPECT_EQ(r.pixel(20, 8), kPen);
    EXPECT_EQ(r.pixel(5, 18), kPen);

    Canvas square = styled(40, 40);
    square.drawRoundedRectangle(5, 8, 35, 28, 7, 0);
    EXPECT_EQ(square.pixel(5, 8), kPen);
}

TEST(Canvas, PolygonOutlineAndFill)
{
    Canvas c = styled(30, 30);
    c.drawPolygon({QPoint(5, 5), QPoint(15, 5), QPoint(15, 15), QPoint(5, 15)});
    EXPECT_EQ(boxOfOthers(c), QRect(QPoint(5, 5), QPoint(15, 15)));
    EXPECT_EQ(count(c, kPen, QRect(0, 0, 30, 30)), 40);
    EXPECT_EQ(count(c, kBrush, QRect(0, 0, 30, 30)), 81);

    Canvas few = styled(30, 30);
    few.drawPolygon({});
    few.drawPolygon({QPoint(3, 3)});
    EXPECT_FALSE(boxOfOthers(few).isValid());
    few.drawPolygon({QPoint(3, 3), QPoint(8, 3)});
    EXPECT_EQ(boxOfOthers(few), QRect(QPoint(3, 3), QPoint(8, 3)));
}

TEST(Canvas, HollowBrushFillsNothing)
{
    Canvas c = styled(30, 30, 1, 1, 0);
    c.drawRectangle(5, 5, 25, 25);
    c.drawEllipse(5, 5, 25, 25);
    c.drawPolygon({QPoint(5, 5), QPoint(25, 5), QPoint(15, 25)});
    EXPECT_EQ(count(c, kWhite, QRect(0, 0, 30, 30)) + count(c, kPen, QRect(0, 0, 30, 30)), 900);
    EXPECT_EQ(c.pixel(15, 10), kWhite);
}

TEST(Canvas, PatternBrushesPaintTheirBitsFromTheBoardOrigin)
{
    for (int type = 2; type < kBrushTypeCount; ++type) {
        const BrushPattern* pattern = brushPattern(type);
        ASSERT_NE(pattern, nullptr) << type;
        Canvas c = styled(40, 40, 0, 1, type);
        c.drawRectangle(3, 5, 35, 37); // not on a multiple of 8: the board aligns the pattern
        int wrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= 3 && x < 35 && y >= 5 && y < 37;
                wrong += c.pixel(x, y) != (inside && pattern->bit(x, y) ? kBrush : kWhite);
            }
        EXPECT_EQ(wrong, 0) << type;
    }
    EXPECT_EQ(brushPattern(0), nullptr);
    EXPECT_EQ(brushPattern(1), nullptr);
    EXPECT_EQ(brushPattern(kBrushTypeCount), nullptr);
}

TEST(Canvas, PatternsAreDistinctAndNeitherEmptyNorFull)
{
    for (int a = 2; a < kBrushTypeCount; ++a) {
        EXPECT_GT(brushPattern(a)->count(), 0) << a;
        EXPECT_LT(brushPattern(a)->count(), 64) << a;
        for (int b = a + 1; b < kBrushTypeCount; ++b)
            EXPECT_NE(*brushPattern(a), *brushPattern(b)) << a << " and " << b;
    }
}

TEST(Canvas, HatchesRunTheWayTheirNamesSay)
{
    const auto follows = [](int type, int stepX, int stepY) {
        const BrushPattern* p = brushPattern(type);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (p->bit(x, y) && !p->bit(x + 8 + stepX, y + 8 + stepY))
                    return false;
        return true;
    };
    EXPECT_TRUE(follows(2, 1, -1)); // 右斜线 "/"
    EXPECT_TRUE(follows(5, 1, 1));  // 左斜线 "\"
    EXPECT_FALSE(follows(5, 1, -1));
    EXPECT_TRUE(follows(6, 1, 0)); // 横线
    EXPECT_FALSE(follows(6, 0, 1));
    EXPECT_TRUE(follows(7, 0, 1));                                   // 竖线
    EXPECT_TRUE(follows(3, 0, 0) && brushPattern(3)->count() == 15); // 直交叉线: one row and one column
    EXPECT_EQ(brushPattern(4)->count(), 16);                         // 斜交叉线: both diagonals
}

TEST(Canvas, DotPatternsGrowWithTheirShare)
{
    const int percents[] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
    int previous = 0;
    for (int i = 0; i < 12; ++i) {
        const int bits = brushPattern(8 + i)->count();
        EXPECT_GT(bits, previous) << percents[i];
        EXPECT_NEAR(bits, percents[i] * 64 / 100.0, 1.0) << percents[i];
        previous = bits;
    }
}

TEST(Canvas, TextIsDrawnInItsColoursInsideItsExtent)
{
    for (const QString& text : {QStringLiteral("Hello"), QStringLiteral("汉字测试")}) {
        Canvas c(200, 60);
        c.setTextColour(0x0000FF);
        c.setTextBackColour(0x00FF00);
        c.drawText(7, 9, text);
        const QSize extent = c.textExtent(text);
        ASSERT_GT(extent.width(), 0);
        ASSERT_GT(extent.height(), 0);
        const QRect box(QPoint(7, 9), extent);
        EXPECT_EQ(boxOfOthers(c), box) << text.toStdString();
        const int ink = count(c, 0x0000FF, box), back = count(c, 0x00FF00, box);
        EXPECT_GT(ink, 10) << text.toStdString();
        EXPECT_EQ(ink + back, box.width() * box.height()) << text.toStdString();
    }
}

TEST(Canvas, FontSizeAndStyleChangeTheText)
{
    Canvas c(400, 100);
    const QString text = QStringLiteral("宋体 Text");
    CanvasFont font;
    const QSize small = c.textExtent(text);
    font.size = 18;
    c.setFont(font);
    const QSize large = c.textExtent(text);
    EXPECT_GT(large.height(), small.height());
    EXPECT_GT(large.width(), small.width());

    const auto inked = [&](const CanvasFont& f) {
        Canvas board(400, 100);
        board.setFont(f);
        board.drawText(0, 0, text);
        return count(board, 0, QRect(0, 0, 400, 100));
    };
    CanvasFont bold = font, underlined = font;
    bold.bold = true;
    underlined.underline = true;
    EXPECT_GT(inked(bold), inked(font));
    EXPECT_GT(inked(underlined), inked(font));
    CanvasFont unknown = font;
    unknown.name = QStringLiteral("No Such Face 123");
    EXPECT_GT(inked(unknown), 0);

    Canvas empty(50, 50);
    empty.drawText(0, 0, QString());
    EXPECT_FALSE(boxOfOthers(empty).isValid());
}

// 宋体 and 新宋体 write every half-width letter in one cell, the width of "a": text laid
// out letter by letter on that grid reads as the same text written in one go.
TEST(Canvas, SongTiGivesEveryHalfWidthLetterOneCell)
{
    QString letters;
    for (char16_t c = 0x21; c < 0x7F; ++c)
        letters += QChar(c);
    for (const char* name : {"宋体", "新宋体"}) {
        for (const int size : {9, 12, 24}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
            Canvas c;
            CanvasFont font;
            font.name = QString::fromUtf8(name);
            font.size = size;
            c.setFont(font);
            const int cell = c.textExtent(QStringLiteral("a")).width();
            ASSERT_GT(cell, 0);
            for (const QChar letter : letters)
                EXPECT_EQ(c.textExtent(QString(letter)).width(), cell) << QString(letter).toStdString();
            EXPECT_EQ(c.textExtent(letters).width(), cell * letters.size());
        }
    }
}

QImage twoByTwo()
{
    QImage p(2, 2, QImage::Format_RGB32);
    p.setPixel(0, 0, qRgb(255, 0, 0));
    p.setPixel(1, 0, qRgb(0, 255, 0));
    p.setPixel(0, 1, qRgb(0, 0, 255));
    p.setPixel(1, 1, qRgb(0, 0, 0));
    return p;
}

TEST(Canvas, PicturesStretchByNearestNeighbour)
{
    Canvas c(10, 10);
    c.drawPicture(twoByTwo(), 3, 2, 4, 4);
    const Colour expected[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000}; // 0x00BBGGRR
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 6;
            const Colour want = inside ? expected[(y - 2) / 2 * 2 + (x - 3) / 2] : kWhite;
            EXPECT_EQ(c.pixel(x, y), want) << x << "," << y;
        }

    Canvas shrunk(10, 10);
    QImage wide(6, 1, QImage::Format_RGB32);
    for (int x = 0; x < 6; ++x)
        wide.setPixel(x, 0, qRgb(x * 40, 0, 0));
    shrunk.drawPicture(wide, 0, 0, 3, 1);
    EXPECT_EQ(shrunk.pixel(0, 0), 40u);
    EXPECT_EQ(shrunk.pixel(2, 0), 200u);
}

TEST(Canvas, TransparentColourKeysExactlyThatColour)
{
    QImage p(3, 1, QImage::Format_RGB32);
    p.setPixel(0, 0, qRgb(0, 0, 0));
    p.setPixel(1, 0, qRgb(0x10, 0x20, 0x30));
    p.setPixel(2, 0, qRgb(0x10, 0x20, 0x31));
    Canvas c(3, 1);
    c.drawPicture(p, 0, 0, 3, 1, Colour(0x302010));
    EXPECT_EQ(c.pixel(0, 0), 0u);        // black stays
    EXPECT_EQ(c.pixel(1, 0), kWhite);    // the key is left out
    EXPECT_EQ(c.pixel(2, 0), 0x312010u); // a near colour stays

    Canvas keyed(3, 1);
    keyed.drawPicture(p, 0, 0, 3, 1, Colour(0));
    EXPECT_EQ(keyed.pixel(0, 0), kWhite);
    EXPECT_EQ(keyed.pixel(1, 0), 0x302010u);
}

TEST(Canvas, PicturesAreClippedAndOddRequestsDrawNothing)
{
    Canvas c(10, 10);
    c.drawPicture(twoByTwo(), -2, -2, 4, 4); // only the bottom-right quarter shows
    EXPECT_EQ(c.pixel(0, 0), 0u);
    EXPECT_EQ(c.pixel(1, 1), 0u);
    EXPECT_EQ(c.pixel(2, 2), kWhite);
    c.drawPicture(twoByTwo(), 8, 8, 4, 4);
    EXPECT_EQ(c.pixel(9, 9), 0x0000FFu);

    Canvas other(10, 10);
    other.drawPicture(twoByTwo(), 0, 0, 0, 4);
    other.drawPicture(twoByTwo(), 0, 0, -4, 4);
    other.drawPicture(twoByTwo(), 0, 0, 4, -4);
    other.drawPicture(QImage(), 0, 0, 4, 4);
    EXPECT_FALSE(boxOfOthers(other).isValid());
    for (int v : {INT_MIN, INT_MAX})
        other.drawPicture(twoByTwo(), v, v, INT_MAX, INT_MAX); // ends at -1, starts past the board
    EXPECT_FALSE(boxOfOthers(other).isValid());
    other.drawPicture(twoByTwo(), -1, -1, INT_MAX, INT_MAX);
    EXPECT_FALSE(boxOfOthers(other, 0x0000FF).isValid()); // the board lies in the top-left quarter
}

TEST(Canvas, PicturesWithAlphaBlendOverTheBoard)
{
    QImage p(2, 1, QImage::Format_ARGB32);
    p.setPixel(0, 0, qRgba(0, 0, 0, 0));
    p.setPixel(1, 0, qRgba(0, 0, 0, 128));
    Canvas c(2, 1);
    c.drawPicture(p, 0, 0, 2, 1);
    EXPECT_EQ(c.pixel(0, 0), kWhite);
    EXPECT_EQ(c.pixel(1, 0), 0x7F7F7Fu);
    EXPECT_EQ(qAlpha(c.image().pixel(1, 0)), 255);
}

TEST(Canvas, ClearPaintsTheBackgroundColourThenPicture)
{
    Canvas c(6, 6);
    c.setBackgroundColour(0x123456);
    c.drawLine(0, 0, 5, 5);
    EXPECT_EQ(c.pixel(0, 0), 0u);
    c.clear();
    EXPECT_FALSE(boxOfOthers(c, 0x123456).isValid());

    c.setBackgroundPicture(twoByTwo());
    EXPECT_TRUE(c.hasBackgroundPicture());
    c.clear();
    EXPECT_EQ(c.pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(c.pixel(1, 1), 0u);
    EXPECT_EQ(boxOfOthers(c, 0x123456), QRect(0, 0, 2, 2));
    c.clearBackgroundPicture();
    c.resize(3, 9);
    EXPECT_EQ(c.size(), QSize(3, 9));
    EXPECT_FALSE(boxOfOthers(c, 0x123456).isValid());
}

// A board resized in memory made ready elsewhere draws there, cleared as a resized board is;
// memory of another size is not taken.
TEST(Canvas, AResizeTakesMemoryMadeForItsSizeOnly)
{
    Canvas c(4, 4);
    c.setBackgroundColour(0x123456);
    QImage memory = Canvas::pictureMemory(30, 20);
    ASSERT_EQ(memory.size(), QSize(30, 20));
    memory.fill(Qt::red);
    const uchar* bits = memory.constBits();
    c.resize(30, 20, std::move(memory));
    EXPECT_EQ(c.image().constBits(), bits) << "drawn in the memory given";
    EXPECT_FALSE(boxOfOthers(c, 0x123456).isValid()) << "cleared to the background";

    c.resize(10, 10, Canvas::pictureMemory(30, 20));
    EXPECT_EQ(c.size(), QSize(10, 10));
    EXPECT_FALSE(boxOfOthers(c, 0x123456).isValid());
    EXPECT_TRUE(Canvas::pictureMemory(0, 5).isNull());
}

TEST(Canvas, CopiesAreClippedAndNeverResize)
{
    Canvas source(4, 4);
    source.setPixel(0, 0, 0x111111);
    source.setPixel(3, 3, 0x333333);

    Canvas target(3, 3);
    target.copyAll(source);
    EXPECT_EQ(target.size(), QSize(3, 3));
    EXPECT_EQ(target.pixel(0, 0), 0x111111u);

    Canvas big(6, 6);
    big.copyAll(source);
    EXPECT_EQ(big.pixel(3, 3), 0x333333u);
    EXPECT_EQ(big.pixel(5, 5), kWhite);

    Canvas area(5, 5);
    area.copyFrom(source, 2, 2, 10, 10, 4, 4); // only source (2,2) lands, at (4,4)
    EXPECT_EQ(boxOfOthers(area), QRect());
    area.copyFrom(source, 3, 3, 1, 1, 4, 4);
    EXPECT_EQ(area.pixel(4, 4), 0x333333u);
    area.copyFrom(source, -1, -1, 2, 2, 0, 0); // source (0,0) lands at (1,1)
    EXPECT_EQ(area.pixel(1, 1), 0x111111u);
    EXPECT_EQ(area.pixel(0, 0), kWhite);
    for (int v : {INT_MIN, INT_MAX})
        area.copyFrom(source, v, v, INT_MAX, INT_MAX, v, v);

    // Overlapping copy within one board.
    Canvas self(5, 1);
    for (int x = 0; x < 5; ++x)
        self.setPixel(x, 0, Colour(x + 1));
    self.copyFrom(self, 0, 0, 4, 1, 1, 0);
    EXPECT_EQ(self.pixel(0, 0), 1u);
    EXPECT_EQ(self.pixel(1, 0), 1u);
    EXPECT_EQ(self.pixel(4, 0), 4u);
}

TEST(Canvas, PixelsAndBmp)
{
    Canvas c(3, 2);
    c.setPixel(2, 1, 0x010203);
    c.setPixel(-1, 0, 0);
    c.setPixel(3, 0, 0);
    EXPECT_EQ(c.pixel(2, 1), 0x010203u);
    for (const QPoint& p : {QPoint(-1, 0), QPoint(0, -1), QPoint(3, 0), QPoint(0, 2), QPoint(INT_MIN, INT_MAX)})
        EXPECT_EQ(c.pixel(p.x(), p.y()), 0xFFFFFFFFu);
    EXPECT_EQ(qRed(c.image().pixel(2, 1)), 0x03); // colours are 0x00BBGGRR
}

TEST(Canvas, DrawingUnitsScaleCoordinatesButNotPenWidths)
{
    struct Case {
        int unit, size; // a size in the unit that comes to 96 pixels
    };
    for (const Case& t : {Case{1, 254}, Case{2, 2540}, Case{3, 100}, Case{4, 1000}, Case{5, 1440}}) {
        Canvas c = styled(120, 120);
        c.setDrawingUnit(t.unit);
        c.drawRectangle(0, 0, t.size, t.size / 2);
        EXPECT_EQ(boxOfOthers(c), QRect(0, 0, 96, 48)) << t.unit;

        Canvas line = styled(120, 120, 1, 3);
        line.setDrawingUnit(t.unit);
        line.drawLine(0, t.size / 2, t.size, t.size / 2);
        EXPECT_EQ(count(line, kPen, QRect(50, 0, 1, 120)), 3) << t.unit;
    }
}

TEST(Canvas, ExtremeCoordinatesAreClippedSafely)
{
    const int big[] = {INT_MIN, INT_MIN + 1, -1, 0, INT_MAX - 1, INT_MAX};
    for (int penType : {1, 2, 6})
        for (int penWidth : {1, 7, INT_MAX}) {
            Canvas c = styled(20, 20, penType, penWidth, 30);
            for (int a : big)
                for (int b : big) {
                    c.drawLine(a, b, b, a);
                    c.drawRectangle(a, a, b, b);
                    c.drawRoundedRectangle(a, b, b, a, a, b);
                    c.drawEllipse(a, b, b, a);
                    c.drawPolygon({QPoint(a, a), QPoint(b, a), QPoint(a, b), QPoint(b, b)});
                    c.drawText(a, b, QStringLiteral("x"));
                }
        }
    // A line across the whole coordinate range still lands on the board's diagonal.
    Canvas c = styled(20, 20);
    c.drawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(c.pixel(7, 7), kPen);
    EXPECT_EQ(c.pixel(7, 8), kWhite);
    Canvas filled = styled(20, 20, 0);
    filled.drawEllipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(count(filled, kBrush, QRect(0, 0, 20, 20)), 400);
}

TEST(Canvas, EmptyAndOversizedBoards)
{
    Canvas none;
    EXPECT_EQ(none.size(), QSize(0, 0));
    none.drawRectangle(0, 0, 10, 10);
    none.drawText(0, 0, QStringLiteral("x"));
    none.drawPicture(twoByTwo(), 0, 0, 2, 2);
    none.clear();
    EXPECT_EQ(none.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(encodeBmp(none.image()).isEmpty());

    Canvas negative(-5, 10);
    EXPECT_EQ(negative.width(), 0);
    Canvas huge(INT_MAX, INT_MAX);
    EXPECT_LE(qint64(huge.width()) * huge.height(), kMaxPicturePixels);
    EXPECT_LE(huge.width(), kMaxPictureSide);
}

} // namespace
