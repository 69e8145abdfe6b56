// SPDX-License-Identifier: GPL-3.0-or-later
// BMP bytes of any depth and row order, built in the tests.
#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

struct BmpLayout {
    int bits = 24;
    qint32 width = 4;
    qint32 height = 3; // negative: rows stored top-down
    quint32 compression = 0;
    QList<quint32> masks;   // written after the header for BI_BITFIELDS
    QList<quint32> palette; // 0x00RRGGBB entries (stored B, G, R, 0)
    quint32 clrUsed = 0;
    // Raw value of pixel (x, y), y = 0 the top row: a palette index or packed bits.
    std::function<quint32(int x, int y)> pixel = [](int, int) { return 0u; };
};

inline void putLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

inline QByteArray buildBmp(const BmpLayout& layout)
{
    QByteArray extra;
    for (quint32 m : layout.masks)
        putLe(extra, m, 4);
    for (quint32 c : layout.palette)
        putLe(extra, c, 4);
    const qint64 stride = ((qint64(layout.width) * layout.bits + 31) >> 5) * 4;
    const int rows = layout.height < 0 ? -layout.height : layout.height;
    QByteArray pixels(qsizetype(stride * rows), '\0');
    for (int stored = 0; stored < rows; ++stored) {
        const int y = layout.height > 0 ? rows - 1 - stored : stored;
        char* row = pixels.data() + stride * stored;
        for (int x = 0; x < layout.width; ++x) {
            const quint32 v = layout.pixel(x, y);
            if (layout.bits < 8) {
                const qint64 bit = qint64(x) * layout.bits;
                const int shift = 8 - layout.bits - int(bit % 8);
                row[bit / 8] = char(quint8(row[bit / 8]) | quint8(v << shift));
            } else {
                for (int b = 0; b < layout.bits / 8; ++b)
                    row[qint64(x) * (layout.bits / 8) + b] = char((v >> (8 * b)) & 0xFF);
            }
        }
    }
    QByteArray out("BM");
    const quint32 offBits = 14 + 40 + quint32(extra.size());
    putLe(out, offBits + quint32(pixels.size()), 4);
    putLe(out, 0, 4);
    putLe(out, offBits, 4);
    putLe(out, 40, 4);
    putLe(out, quint32(layout.width), 4);
    putLe(out, quint32(layout.height), 4);
    putLe(out, 1, 2);
    putLe(out, quint32(layout.bits), 2);
    putLe(out, layout.compression, 4);
    putLe(out, quint32(pixels.size()), 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    putLe(out, layout.clrUsed, 4);
    putLe(out, 0, 4);
    return out + extra + pixels;
}
