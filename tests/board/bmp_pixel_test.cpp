// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/bmp_pixel.h"
#include "bmp_builder.h"
#include "codec/picture.h"
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A pattern that gives every pixel of a small picture its own colour.
quint32 rgbAt(int x, int y)
{
    return quint32((x * 40 + 7) << 16 | (y * 50 + 3) << 8 | (x * 10 + y * 20 + 1));
}
qint32 expected(quint32 rgb) // 0x00RRGGBB -> 0x00BBGGRR
{
    return qint32(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

TEST(BmpPixel, TrueColourDepthsInBothRowOrders)
{
    for (const int bits : {24, 32}) {
        for (const qint32 height : {3, -3}) {
            BmpLayout layout;
            layout.bits = bits;
            layout.width = 5; // 24-bit rows of 15 bytes need padding
            layout.height = height;
            layout.pixel = [](int x, int y) { return rgbAt(x, y); };
            const QByteArray bmp = buildBmp(layout);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(readBmpPixel(bmp, x, y), expected(rgbAt(x, y)))
                        << bits << " bits, height " << height << " at " << x << "," << y;
        }
    }
}

TEST(BmpPixel, PaletteDepths)
{
    for (const int bits : {1, 4, 8}) {
        for (const qint32 height : {2, -2}) {
            BmpLayout layout;
            layout.bits = bits;
            layout.width = 11; // not a whole number of bytes for 1 and 4 bits
            layout.height = height;
            const int entries = 1 << bits;
            for (int i = 0; i < entries; ++i)
                layout.palette << quint32(i * 0x010203 + 0x100000);
            layout.pixel = [entries](int x, int y) { return quint32((x * 3 + y) % entries); };
            const QByteArray bmp = buildBmp(layout);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 11; ++x)
                    EXPECT_EQ(readBmpPixel(bmp, x, y), expected(layout.palette[(x * 3 + y) % entries]))
                        << bits << " bits, height " << height << " at " << x << "," << y;
        }
    }
}

TEST(BmpPixel, ShortColourTableMovesThePixels)
{
    BmpLayout layout;
    layout.bits = 8;
    layout.clrUsed = 16;
    for (int i = 0; i < 16; ++i)
        layout.palette << quint32(0x0000FF * (i + 1) / 16);
    layout.pixel = [](int x, int) { return quint32(x); };
    const QByteArray bmp = buildBmp(layout);
    ASSERT_EQ(bmp.size(), 14 + 40 + 64 + 4 * 3);
    EXPECT_EQ(readBmpPixel(bmp, 3, 1), expected(layout.palette[3]));
}

TEST(BmpPixel, SixteenBitLayouts)
{
    struct Case {
        bool sixFiveSix;
        quint16 value;
        qint32 colour;
    };
    const Case cases[] = {
        {true, 0xF800, 0x0000FF},  {true, 0x07E0, 0x00FF00},  {true, 0x001F, 0xFF0000},
        {false, 0x7C00, 0x0000FF}, {false, 0x03E0, 0x00FF00}, {false, 0x001F, 0xFF0000},
        {true, 0x0000, 0x000000},  {true, 0x0820, 0x000408}, // 1/31 red -> 8, 1/63 green -> 4
    };
    for (const Case& c : cases) {
        BmpLayout layout;
        layout.bits = 16;
        layout.width = 3;
        layout.height = -1;
        if (c.sixFiveSix) {
            layout.compression = 3;
            layout.masks = {0xF800, 0x07E0, 0x001F};
        }
        layout.pixel = [&c](int x, int) { return x == 1 ? c.value : 0u; };
        EXPECT_EQ(readBmpPixel(buildBmp(layout), 1, 0), c.colour) << std::hex << c.value;
    }
    // BI_BITFIELDS with other masks reads as 5-5-5.
    BmpLayout other;
    other.bits = 16;
    other.width = 1;
    other.height = 1;
    other.compression = 3;
    other.masks = {0x7C00, 0x03E0, 0x001F};
    other.pixel = [](int, int) { return 0x7C00u; };
    EXPECT_EQ(readBmpPixel(buildBmp(other), 0, 0), 0x0000FF);
}

TEST(BmpPixel, TheBoardSnapshotReadsBack)
{
    Canvas canvas(10, 10);
    canvas.setPixel(0, 0, 0x123456);
    canvas.setPixel(9, 9, 0xABCDEF);
    const QByteArray bmp = encodeBmp(canvas.image());
    EXPECT_EQ(readBmpPixel(bmp, 0, 0), 0x123456);
    EXPECT_EQ(readBmpPixel(bmp, 9, 9), 0xABCDEF);
    EXPECT_EQ(readBmpPixel(bmp, 1, 0), 0xFFFFFF);
}

TEST(BmpPixel, RefusesWhatCannotBeRead)
{
    BmpLayout layout;
    layout.width = 4;
    layout.height = 3;
    layout.pixel = [](int, int) { return 0x00FF00u; };
    const QByteArray good = buildBmp(layout);
    ASSERT_EQ(readBmpPixel(good, 3, 2), 0x00FF00);

    auto patched = [&](int offset, quint32 value, int bytes) {
        QByteArray b = good;
        for (int i = 0; i < bytes; ++i)
            b[offset + i] = char((value >> (8 * i)) & 0xFF);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        int x, y;
    };
    const Case cases[] = {
        {"x = width", good, 4, 0},
        {"y = height", good, 0, 3},
        {"negative x", good, -1, 0},
        {"negative y", good, 0, -1},
        {"no BM", patched(0, 'X', 1), 0, 0},
        {"RLE compression", patched(30, 1, 4), 0, 0},
        {"bit count 2", patched(28, 2, 2), 0, 0},
        {"width 0", patched(18, 0, 4), 0, 0},
        {"negative width", patched(18, quint32(-4), 4), 0, 0},
        {"height 0", patched(22, 0, 4), 0, 0},
        {"empty", QByteArray(), 0, 0},
        {"only BM", QByteArray("BM"), 0, 0},
        {"header cut", good.left(30), 0, 0},
        {"pixels cut", good.left(good.size() - 1), 3, 0}, // bottom-up: row 0 is stored last
        {"huge width", patched(18, 0x7FFFFFFF, 4), 0x7FFFFFF0, 0},
        {"huge height", patched(22, quint32(-0x7FFFFFFF), 4), 0, 0x7FFFFFF0},
        {"pixel offset past the end", patched(10, 0xFFFFFFF0, 4), 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readBmpPixel(c.bytes, c.x, c.y), -1) << c.what;
}

TEST(BmpPixel, PixelsStartAtTheDeclaredOffset)
{
    BmpLayout layout;
    layout.width = 1;
    layout.height = 1;
    layout.pixel = [](int, int) { return 0x0000FFu; };
    QByteArray bmp = buildBmp(layout);
    // Four bytes of gap between the header and the pixels, declared in bfOffBits.
    bmp.insert(54, QByteArray(4, '\x77'));
    bmp[10] = char(58);
    EXPECT_EQ(readBmpPixel(bmp, 0, 0), 0xFF0000);
}

TEST(BmpPixel, ColourTableOrMasksPastTheEnd)
{
    BmpLayout palette;
    palette.bits = 8;
    palette.width = 1;
    palette.height = 1;
    palette.palette = {0x112233};
    palette.clrUsed = 1;
    QByteArray bmp = buildBmp(palette);
    ASSERT_EQ(readBmpPixel(bmp, 0, 0), 0x332211);
    for (const quint32 size : {0xFFFFFFF0u, 0x7FFFFFFFu, 0x80000000u}) {
        QByteArray hostile = bmp;
        for (int i = 0; i < 4; ++i)
            hostile[14 + i] = char((size >> (8 * i)) & 0xFF);
        EXPECT_EQ(readBmpPixel(hostile, 0, 0), -1) << size;
    }
    BmpLayout masks;
    masks.bits = 16;
    masks.width = 1;
    masks.height = 1;
    masks.compression = 3;
    masks.masks = {0xF800, 0x07E0, 0x001F};
    bmp = buildBmp(masks);
    ASSERT_EQ(readBmpPixel(bmp, 0, 0), 0);
    bmp[14] = char(0xF0);
    bmp[17] = char(0x7F);
    EXPECT_EQ(readBmpPixel(bmp, 0, 0), -1);
}

TEST(BmpPixel, FuzzFindingsStayRefused)
{
    // The first 8 bytes are the pixel (x, y), the rest the BMP bytes.
    const char* const findings[] = {
        "ASEAAAEAAABCTRkAAAAAAAAANgAAa2tra2tra2tra2tra2trGAAAAAAAGAAAAAAAAAAAAGtra2tra2tra2tra2tra2tra2tra2tra2tra2tra2"
        "tra2tra2tra2tra2tra2tra2tra2tra2tra2sAAAvCAAAAAAAAAAAAAAAAAAAAACVKb5S5",
        "AAAAAAEAAABCTUYAAAAAANP/yP///90AAAACAQBgYAGFZWIAIAAAAAAA",
    };
    for (const char* base64 : findings) {
        const QByteArray input = QByteArray::fromBase64(base64);
        ASSERT_GE(input.size(), 8);
        qint32 x, y;
        std::memcpy(&x, input.constData(), 4);
        std::memcpy(&y, input.constData() + 4, 4);
        EXPECT_EQ(readBmpPixel(input.mid(8), x, y), -1) << base64;
    }
}

TEST(BmpPixel, PaletteIndexPastATruncatedTable)
{
    BmpLayout layout;
    layout.bits = 8;
    layout.width = 1;
    layout.height = 1;
    layout.clrUsed = 1;
    layout.palette = {0x112233};
    layout.pixel = [](int, int) { return 200u; }; // index beyond the one entry and the bytes
    EXPECT_EQ(readBmpPixel(buildBmp(layout), 0, 0), -1);
}

} // namespace
