// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/picture_whole.h"

#include "codec/picture.h"
#include "codec/picture_decode.h"

#include <cstring>

namespace {

bool startsWith(const QByteArray& b, const char* magic, qsizetype length)
{
    return b.size() >= length && std::memcmp(b.constData(), magic, size_t(length)) == 0;
}

quint32 byteAt(const QByteArray& b, qsizetype at)
{
    return uchar(b[at]);
}

quint32 beU32(const QByteArray& b, qsizetype at)
{
    return byteAt(b, at) << 24 | byteAt(b, at + 1) << 16 | byteAt(b, at + 2) << 8 | byteAt(b, at + 3);
}

bool decodes(const QByteArray& b)
{
    return decodePicture(b).has_value();
}

bool bmpWhole(const QByteArray& b)
{
    if (b.size() < 26)
        return false;
    const quint32 infoSize = byteAt(b, 14) | byteAt(b, 15) << 8 | byteAt(b, 16) << 16 | byteAt(b, 17) << 24;
    if (infoSize >= 40 && b.size() >= 54) {
        const quint32 compression = byteAt(b, 30) | byteAt(b, 31) << 8 | byteAt(b, 32) << 16 | byteAt(b, 33) << 24;
        constexpr quint32 kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;
        if (compression != kRgb && compression != kBitfields && compression != kAlphaBitfields)
            return decodes(b); // run-length data has no fixed size
    }
    return picturedecode::refusalBeforeDecoding(b, "bmp", QSize()).isEmpty();
}

// Chunks of length, type, data and CRC, the last one IEND.
bool pngWhole(const QByteArray& b)
{
    qint64 pos = 8;
    const qint64 n = b.size();
    while (pos + 12 <= n) {
        const qint64 length = beU32(b, pos);
        if (length > 0x7FFFFFFF || length > n - pos - 12)
            return false;
        if (std::memcmp(b.constData() + pos + 4, "IEND", 4) == 0)
            return true;
        pos += 12 + length;
    }
    return false;
}

// Segments of a marker and a length, each scan's coded bytes up to the next marker
// that is no restart, the last marker the end of the picture.
bool jpegWhole(const QByteArray& b)
{
    const qint64 n = b.size();
    const char* data = b.constData();
    qint64 pos = 2;
    for (;;) {
        if (pos >= n || uchar(data[pos]) != 0xFF)
            return false;
        while (pos < n && uchar(data[pos]) == 0xFF)
            ++pos;
        if (pos >= n)
            return false;
        const uchar marker = uchar(data[pos++]);
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (marker == 0xD8 || marker == 0x00 || pos + 2 > n)
            return false;
        const qint64 length = byteAt(b, pos) << 8 | byteAt(b, pos + 1);
        if (length < 2 || length > n - pos)
            return false;
        pos += length;
        if (marker != 0xDA)
            continue;
        // The scan's coded bytes: a 0xFF in them is followed by 0 (a stuffed byte), a
        // restart marker, or more 0xFF.
        for (;;) {
            const void* found = pos < n ? std::memchr(data + pos, 0xFF, size_t(n - pos)) : nullptr;
            if (!found)
                return false;
            pos = static_cast<const char*>(found) - data;
            if (pos + 1 >= n)
                return false;
            const uchar next = uchar(data[pos + 1]);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                pos += 2;
            else if (next == 0xFF)
                pos += 1;
            else
                break; // the marker after the scan
        }
    }
}

// The header, then extensions and images of sub-blocks, then the trailer. A file that
// ends right after a complete image without its trailer is taken, as viewers take it.
bool gifWhole(const QByteArray& b)
{
    const qint64 n = b.size();
    if (n < 13)
        return false;
    qint64 pos = 13;
    if (byteAt(b, 10) & 0x80)
        pos += 3 * (qint64(2) << (byteAt(b, 10) & 7));
    const auto subBlocks = [&b, &pos, n] {
        for (;;) {
            if (pos >= n)
                return false;
            const qint64 length = byteAt(b, pos++);
            if (length == 0)
                return true;
            if (length > n - pos)
                return false;
            pos += length;
        }
    };
    bool image = false;
    for (;;) {
        if (pos >= n)
            return image && pos == n;
        const quint32 kind = byteAt(b, pos);
        if (kind == 0x3B)
            return image;
        if (kind == 0x21) {
            pos += 2;
            if (!subBlocks())
                return false;
        } else if (kind == 0x2C) {
            if (pos + 10 > n)
                return false;
            const quint32 flags = byteAt(b, pos + 9);
            pos += 10;
            if (flags & 0x80)
                pos += 3 * (qint64(2) << (flags & 7));
            pos += 1; // the code size
            if (pos > n || !subBlocks())
                return false;
            image = true;
        } else {
            return false;
        }
    }
}

} // namespace

bool pictureIsWhole(const QByteArray& bytes)
{
    if (!pictureSize(bytes).isValid())
        return false;
    if (startsWith(bytes, "BM", 2))
        return bmpWhole(bytes);
    if (startsWith(bytes, "\xFF\xD8\xFF", 3))
        return jpegWhole(bytes);
    if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6))
        return gifWhole(bytes);
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n", 8))
        return pngWhole(bytes);
    if (startsWith(bytes, "II*\0", 4) || startsWith(bytes, "MM\0*", 4))
        return decodes(bytes);
    return false;
}
