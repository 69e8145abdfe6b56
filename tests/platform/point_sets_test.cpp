// SPDX-License-Identifier: GPL-3.0-or-later
// Point lists, 0/1 matrices and key tables: normalising, signatures, glyph columns,
// table lookups and points to a matrix.
#include "platform/point_sets.h"

#include <gtest/gtest.h>

namespace {

TEST(PointSets, NormalisingMovesTheListToStartAtOneOne)
{
    const struct {
        QList<QPoint> in;
        QList<QPoint> out;
    } cases[] = {
        // A 0 column is never the minimum; only the first point's y sets the row offset.
        {{{5, 7}, {3, 9}, {0, 8}, {4, 6}}, {{3, 1}, {1, 3}, {-2, 2}, {2, 0}}},
        // A path scanned top-down.
        {{{12, 40}, {11, 41}, {13, 43}}, {{2, 1}, {1, 2}, {3, 4}}},
        {{{0, 3}, {4, 5}}, {{1, 1}, {5, 3}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        QList<QPoint> points = c.in;
        EXPECT_EQ(normalizePoints(points), c.in.size());
        EXPECT_EQ(points, c.out);
    }
}

TEST(PointSets, PointSignatureTakesEveryNthXAndY)
{
    const QList<QPoint> points{{10, 20}, {11, 21}, {12, 22}};
    const struct {
        int xInterval, yInterval;
        const char* text;
    } cases[] = {
        {1, 0, "1020211222"},
        {0, 0, "102011211222"},
        {0, 5,
         "1020"
         "1112"},
        {-3, 2,
         "102011"
         "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makePointSignature(points, c.xInterval, c.yInterval), QString::fromUtf8(c.text))
            << c.xInterval << " " << c.yInterval;
}

TEST(PointSets, KeyLookupNeedsAClosedEntryWithOneBlank)
{
    const struct {
        const char* key;
        const char* table;
        const char* value;
    } cases[] = {
        {"b", "|a 1|b 2|", "2"}, {"a", "|a 1|b 2|", "1"}, {"c", "|a 1|b 2|", ""},   {"b", "|b 2 3|", ""},
        {"b", "|a 1|b 2", ""},   {"B", "|a 1|b 2|", ""},  {"a", "|ab 1|a 2|", "2"}, {"", "| x|", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookupKeyValue(QString::fromUtf8(c.key), QString::fromUtf8(c.table)), QString::fromUtf8(c.value))
            << c.key << " in " << c.table;
}

TEST(PointSets, PointsBecomeAMatrixOfTheirSize)
{
    PointMatrix matrix;
    pointsToMatrix({{1, 1}, {3, 2}}, matrix);
    ASSERT_EQ(matrix.columns(), 3);
    ASSERT_EQ(matrix.rows(), 2);
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 2; ++y)
            EXPECT_EQ(matrix.at(x, y), (x == 1 && y == 1) || (x == 3 && y == 2) ? 1 : 0) << x << "," << y;

    // Nothing to put in, or only points below 1: the matrix stays as it was.
    const PointMatrix before = matrix;
    pointsToMatrix({}, matrix);
    EXPECT_EQ(matrix, before);
    pointsToMatrix({{0, 4}, {-2, -2}, {3, 0}}, matrix);
    EXPECT_EQ(matrix, before);
    // Points below 1 among others are left out, not written before the matrix.
    pointsToMatrix({{0, 1}, {2, 2}, {1, -5}}, matrix);
    EXPECT_EQ(matrix.columns(), 2);
    EXPECT_EQ(matrix.rows(), 2);
    EXPECT_EQ(matrix.at(2, 2), 1);
    EXPECT_EQ(matrix.at(1, 1), 0);
}

PointMatrix inkColumns(int columns, int rows, std::initializer_list<QPoint> ink)
{
    PointMatrix m(columns, rows);
    for (const QPoint p : ink)
        m.set(p.x(), p.y(), 1);
    return m;
}

TEST(PointSets, GlyphColumnsAreCutAtEmptyColumns)
{
    // Ink in columns 1–2 and 4–5, column 3 empty.
    const PointMatrix m = inkColumns(5, 3, {{1, 1}, {2, 2}, {4, 3}, {5, 1}, {5, 3}});
    std::vector<QList<QPoint>> glyphs;
    splitGlyphColumns(m, {}, 0, 0, [&](const QList<QPoint>& g) {
        glyphs.push_back(g);
        return 1;
    });
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0], (QList<QPoint>{{1, 1}, {2, 2}}));
    // Row by row: (5, 1) then (4, 3), (5, 3); column 4 becomes column 1.
    EXPECT_EQ(glyphs[1], (QList<QPoint>{{2, 1}, {1, 3}, {2, 3}}));
}

TEST(PointSets, GlyphAnswersDecideWhetherARunKeepsGrowing)
{
    const auto widths = [](int answer, int minimum, int closing, std::optional<int> rows = {},
                           const PointMatrix& m = inkColumns(7, 2, {{1, 1}, {3, 1}, {6, 2}})) {
        std::vector<qsizetype> sizes;
        splitGlyphColumns(m, rows, minimum, closing, [&](const QList<QPoint>& g) {
            sizes.push_back(g.size());
            return answer;
        });
        return sizes;
    };
    // 1: every run between empty columns is a glyph.
    EXPECT_EQ(widths(1, 0, 0), (std::vector<qsizetype>{1, 1, 1}));
    // 0 with a closing width the runs never reach: the run grows, handed over at every
    // empty column.
    EXPECT_EQ(widths(0, 0, 100), (std::vector<qsizetype>{1, 2, 2, 3}));
    // 0 with a closing width of 1: the one-column run grows, the wider ones close.
    EXPECT_EQ(widths(0, 0, 1), (std::vector<qsizetype>{1, 2, 1}));
    // A minimum width makes short runs wait.
    EXPECT_EQ(widths(1, 2, 0), (std::vector<qsizetype>{2, 1}));
    // Any other answer stops at once.
    EXPECT_EQ(widths(7, 0, 0), (std::vector<qsizetype>{1}));
    // Looking at row 1 only, a column inked only in row 2 counts as empty, but its ink
    // goes with the run.
    const PointMatrix low = inkColumns(3, 2, {{1, 1}, {2, 2}, {3, 1}});
    EXPECT_EQ(widths(1, 0, 0, {}, low), (std::vector<qsizetype>{3}));
    EXPECT_EQ(widths(1, 0, 0, 1, low), (std::vector<qsizetype>{1, 2}));
    EXPECT_EQ(widths(1, 0, 0, 9, low), (std::vector<qsizetype>{3}));
}

} // namespace
