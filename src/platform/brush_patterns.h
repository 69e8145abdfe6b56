// SPDX-License-Identifier: GPL-3.0-or-later
// The fill patterns of the hatch and pattern brushes (brush items 2..55): 8×8 bit
// patterns laid on the board from its origin, so the bit at (x mod 8, y mod 8) says
// whether board pixel (x, y) takes the brush colour.
#pragma once

#include <QtGlobal>

#include <array>

struct BrushPattern {
    // Row y is rows[y]; bit 7 is column 0 (the leftmost pixel), bit 0 column 7.
    std::array<quint8, 8> rows{};

    constexpr bool bit(qint64 x, qint64 y) const { return (rows[size_t(y & 7)] >> (7 - (x & 7))) & 1; }
    constexpr int count() const
    {
        int n = 0;
        for (quint8 r : rows)
            for (int b = 0; b < 8; ++b)
                n += (r >> b) & 1;
        return n;
    }
    constexpr bool operator==(const BrushPattern&) const = default;
};

// Brush items 2..7: the six hatches, one-pixel lines eight pixels apart.
inline constexpr int kFirstHatchBrush = 2;
// Brush items 8..55: the named patterns.
inline constexpr int kFirstPatternBrush = 8;

// The pattern of brush item 2..55; nullptr for hollow (0), solid (1) and items out of range.
const BrushPattern* brushPattern(int brushType);
