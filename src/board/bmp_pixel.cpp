// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/bmp_pixel.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// Little-endian reads that refuse anything outside the bytes.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : data_(bytes), size_(bytes.size()) {}

    bool has(qint64 offset, qint64 count) const { return offset >= 0 && count >= 0 && offset <= size_ - count; }

    std::optional<quint32> u32(qint64 offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        return quint32(byte(offset)) | (quint32(byte(offset + 1)) << 8) | (quint32(byte(offset + 2)) << 16)
               | (quint32(byte(offset + 3)) << 24);
    }
    std::optional<quint16> u16(qint64 offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        return quint16(byte(offset) | (byte(offset + 1) << 8));
    }
    std::optional<quint8> u8(qint64 offset) const
    {
        if (!has(offset, 1))
            return std::nullopt;
        return byte(offset);
    }

private:
    quint8 byte(qint64 offset) const { return quint8(data_[qsizetype(offset)]); }
    const QByteArray& data_;
    qint64 size_;
};

int widen(int channel, int maximum)
{
    return int(std::trunc((double(channel) * 256.0 - channel) / maximum));
}

qint32 colourOf(int red, int green, int blue)
{
    return qint32(red | (green << 8) | (blue << 16));
}

} // namespace

qint32 readBmpPixel(const QByteArray& bytes, qint32 x, qint32 y)
{
    const Reader in(bytes);
    if (!in.has(0, 2) || bytes[0] != 'B' || bytes[1] != 'M')
        return -1;
    const auto offBits = in.u32(10);
    const auto infoSize = in.u32(14);
    const auto widthField = in.u32(18);
    const auto heightField = in.u32(22);
    const auto bitField = in.u16(28);
    const auto compression = in.u32(30);
    if (!offBits || !infoSize || !widthField || !heightField || !bitField || !compression)
        return -1;
    if (*compression != 0 && *compression != 3)
        return -1;
    const qint64 width = qint32(*widthField);
    const qint64 height = qint32(*heightField);
    const int bits = *bitField;
    if (width <= 0 || height == 0)
        return -1;
    if (x < 0 || y < 0 || x > width - 1 || y > std::llabs(height) - 1)
        return -1;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return -1;

    const qint64 headerEnd = 14 + qint64(*infoSize);
    const qint64 stride = ((width * bits + 31) >> 5) * 4; // width < 2^31, bits <= 32: no overflow
    const qint64 row = height > 0 ? height - 1 - y : y;
    // A position that does not fit in 64 bits lies outside any input.
    qint64 rowStart = 0;
    qint64 position = 0;
    if (__builtin_mul_overflow(row, stride, &rowStart)
        || __builtin_add_overflow(rowStart, qint64(*offBits) + ((qint64(x) * bits) >> 3), &position))
        return -1;

    if (bits <= 8) {
        const auto packed = in.u8(position);
        if (!packed)
            return -1;
        int b = *packed;
        const int q = (x + 1) & (8 / bits - 1);
        if (q > 0)
            b >>= 8 - bits * q;
        const int index = b & ((1 << bits) - 1);
        const qint64 entry = headerEnd + 4 * qint64(index);
        const auto blue = in.u8(entry);
        const auto green = in.u8(entry + 1);
        const auto red = in.u8(entry + 2);
        if (!blue || !green || !red)
            return -1;
        return colourOf(*red, *green, *blue);
    }
    if (bits == 24) {
        const auto blue = in.u8(position);
        const auto green = in.u8(position + 1);
        const auto red = in.u8(position + 2);
        if (!blue || !green || !red)
            return -1;
        return colourOf(*red, *green, *blue);
    }
    if (bits == 32) {
        const auto v = in.u32(position);
        if (!v)
            return -1;
        return colourOf(int((*v >> 16) & 255), int((*v >> 8) & 255), int(*v & 255));
    }
    // 16 bits: 5-6-5 only when declared by the first bit-field mask.
    const auto v = in.u16(position);
    if (!v)
        return -1;
    bool sixFiveSix = false;
    if (*compression == 3) {
        const auto redMask = in.u32(headerEnd);
        if (!redMask)
            return -1;
        sixFiveSix = *redMask == 0x0000F800;
    }
    const int red = sixFiveSix ? (*v >> 11) & 31 : (*v >> 10) & 31;
    const int green = sixFiveSix ? (*v >> 5) & 63 : (*v >> 5) & 31;
    const int blue = *v & 31;
    return colourOf(widen(red, 31), widen(green, sixFiveSix ? 63 : 31), widen(blue, 31));
}
