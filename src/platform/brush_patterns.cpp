// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/brush_patterns.h"

namespace {

template <typename Rule>
constexpr BrushPattern fromRule(Rule rule)
{
    BrushPattern p;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (rule(x, y))
                p.rows[size_t(y)] |= quint8(0x80 >> x);
    return p;
}

constexpr BrushPattern fromRows(quint8 r0, quint8 r1, quint8 r2, quint8 r3, quint8 r4, quint8 r5, quint8 r6, quint8 r7)
{
    return BrushPattern{{r0, r1, r2, r3, r4, r5, r6, r7}};
}

constexpr int mod(int a, int m)
{
    return ((a % m) + m) % m;
}
constexpr int absolute(int a)
{
    return a < 0 ? -a : a;
}

// Ordered-dither threshold of an 8×8 cell (0..63): taking the cells below a threshold
// spreads any number of dots evenly, and a larger share always contains a smaller one.
constexpr int ditherRank(int x, int y)
{
    int rank = 0;
    for (int level = 0; level < 3; ++level) {
        const int bx = (x >> level) & 1, by = (y >> level) & 1;
        // Within each 2×2 block: top-left, bottom-right, top-right, bottom-left.
        const int order = by ? (bx ? 1 : 3) : (bx ? 2 : 0);
        rank += order << (2 * (2 - level));
    }
    return rank;
}

// A dot pattern covering percent of the 64 cells, rounded to the nearest cell.
constexpr BrushPattern dots(int percent)
{
    const int cells = (percent * 64 + 50) / 100;
    return fromRule([cells](int x, int y) { return ditherRank(x, y) < cells; });
}

// "/" rises to the right: x + y is constant along it. "\" falls: x − y is constant.
constexpr std::array<BrushPattern, 54> kPatterns = {
    // Hatches, as the classic GDI hatch styles:
    fromRule([](int x, int y) { return x + y == 7; }),           // 右斜线: forward "/" (HS_BDIAGONAL)
    fromRule([](int x, int y) { return x == 0 || y == 0; }),     // 直交叉线: "+" grid (HS_CROSS)
    fromRule([](int x, int y) { return x == y || x + y == 7; }), // 斜交叉线: "×" grid (HS_DIAGCROSS)
    fromRule([](int x, int y) { return x == y; }),               // 左斜线: backward "\" (HS_FDIAGONAL)
    fromRule([](int, int y) { return y == 0; }),                 // 横线: (HS_HORIZONTAL)
    fromRule([](int x, int) { return x == 0; }),                 // 竖线: (HS_VERTICAL)
    // Dot shares.
    dots(5),
    dots(10),
    dots(20),
    dots(25),
    dots(30),
    dots(40),
    dots(50),
    dots(60),
    dots(70),
    dots(75),
    dots(80),
    dots(90),
    // Diagonals: light (1 px, 4 apart), dark (2 px, 4 apart), wide (3 px, 8 apart).
    fromRule([](int x, int y) { return mod(x + y, 4) == 3; }), // 浅色上对角线
    fromRule([](int x, int y) { return mod(x - y, 4) == 0; }), // 浅色下对角线
    fromRule([](int x, int y) { return mod(x + y, 4) >= 2; }), // 深色上对角线
    fromRule([](int x, int y) { return mod(x - y, 4) <= 1; }), // 深色下对角线
    fromRule([](int x, int y) { return mod(x + y, 8) >= 5; }), // 宽上对角线
    fromRule([](int x, int y) { return mod(x - y, 8) <= 2; }), // 宽下对角线
    // Straight lines: light (4 apart), narrow (2 apart), dark (2 px, 4 apart).
    fromRule([](int x, int) { return x % 4 == 0; }), // 浅色竖线
    fromRule([](int, int y) { return y % 4 == 0; }), // 浅色横线
    fromRule([](int x, int) { return x % 2 == 0; }), // 窄竖线
    fromRule([](int, int y) { return y % 2 == 0; }), // 窄横线
    fromRule([](int x, int) { return x % 4 < 2; }),  // 深色竖线
    fromRule([](int, int y) { return y % 4 < 2; }),  // 深色横线
    // Dashed lines.
    fromRule([](int x, int y) { return mod(x + y, 4) == 3 && x % 4 < 2; }), // 上对角虚线
    fromRule([](int x, int y) { return mod(x - y, 4) == 0 && x % 4 < 2; }), // 下对角虚线
    fromRule([](int x, int y) { return y % 4 == 0 && mod(x - y, 8) < 4; }), // 横虚线
    fromRule([](int x, int y) { return x % 4 == 0 && mod(y - x, 8) < 4; }), // 竖虚线
    // 小纸屑: single scattered dots.
    fromRows(0x80, 0x04, 0x20, 0x01, 0x10, 0x40, 0x02, 0x08),
    // 大纸屑: scattered 2×2 flakes.
    fromRows(0xC0, 0xC6, 0x06, 0x30, 0x30, 0x03, 0x63, 0x60),
    // 之字形: two zigzag lines, each rising and falling over eight columns.
    fromRule([](int x, int y) {
        const int z = x < 4 ? x : 7 - x;
        return y % 4 == z;
    }),
    // 波浪线: two softer waves.
    fromRule([](int x, int y) {
        constexpr int wave[8] = {1, 0, 0, 1, 2, 3, 3, 2};
        return y % 4 == wave[x];
    }),
    // 对角砖形: rising mortar lines joined by half-length falling ones.
    fromRule([](int x, int y) { return x + y == 7 || (x == y && x < 4); }),
    // 横向砖形: courses four rows high, joints staggered by half a brick.
    fromRows(0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08),
    // 纺织物: basket weave of horizontal and vertical threads.
    fromRows(0xFA, 0x0A, 0xFA, 0x0A, 0xAF, 0xA0, 0xAF, 0xA0),
    // 方格呢: a solid crossing with checked bands running out of it.
    fromRule([](int x, int y) { return (x < 3 && y < 3) || ((x < 3 || y < 3) && (x + y) % 2 == 0); }),
    // 草皮: two tufts of grass.
    fromRows(0x00, 0x20, 0xA8, 0x70, 0x00, 0x04, 0x15, 0x0E),
    // 虚格线: a dotted square grid.
    fromRule([](int x, int y) { return (y == 0 && x % 2 == 0) || (x == 0 && y % 2 == 0); }),
    // 点式菱形: diamonds traced with dots.
    fromRule([](int x, int y) { return absolute(x - 4) + absolute(y - 4) == 4 && x % 2 == 0; }),
    // 瓦形: staggered rows of rounded tiles.
    fromRows(0x3C, 0x42, 0x81, 0x81, 0xC3, 0x24, 0x18, 0x18),
    // 棚架: a close diagonal lattice.
    fromRule([](int x, int y) { return mod(x + y, 4) == 0 || mod(x - y, 4) == 0; }),
    // 球体: a shaded ball with a highlight.
    fromRows(0x38, 0x4C, 0x9E, 0xBE, 0xFE, 0x7C, 0x38, 0x00),
    // 小网络: a grid of 1-px lines four apart.
    fromRule([](int x, int y) { return x % 4 == 0 || y % 4 == 0; }),
    // 大网络: a grid of 2-px lines eight apart.
    fromRule([](int x, int y) { return x < 2 || y < 2; }),
    // 小棋盘 and 大棋盘: checkerboards of 2×2 and 4×4 squares.
    fromRule([](int x, int y) { return (x / 2 + y / 2) % 2 == 0; }),
    fromRule([](int x, int y) { return (x / 4 + y / 4) % 2 == 0; }),
    // 空心菱形 and 实心菱形: a diamond outline and a filled diamond.
    fromRule([](int x, int y) { return absolute(x - 4) + absolute(y - 4) == 3; }),
    fromRule([](int x, int y) { return absolute(x - 4) + absolute(y - 4) <= 3; }),
};

} // namespace

const BrushPattern* brushPattern(int brushType)
{
    if (brushType < kFirstHatchBrush || brushType >= kFirstHatchBrush + int(kPatterns.size()))
        return nullptr;
    return &kPatterns[size_t(brushType - kFirstHatchBrush)];
}
