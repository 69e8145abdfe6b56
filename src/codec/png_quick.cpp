// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/png_quick.h"

#include "codec/picture.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kLevel = 1;
// Rows are filtered into a slice of about this many bytes, then deflated.
constexpr qsizetype kSliceBytes = qsizetype(256) << 10;

void putU32(uchar* p, quint32 v)
{
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}

// A chunk at `at` whose data already sits at `at` + 8, `length` bytes of it: its length,
// type and CRC filled in; where the next chunk starts.
size_t closeChunk(uchar* out, size_t at, const char* type, quint32 length)
{
    uchar* p = out + at;
    putU32(p, length);
    std::memcpy(p + 4, type, 4);
    putU32(p + 8 + length, crc32_gzip_refl(0, p + 4, uint64_t(length) + 4));
    return at + 8 + length + 4;
}

// One row with the "sub" filter: each byte less the same channel of the pixel on its
// left, which turns the runs of a GIF's flat areas into runs of zeros.
template <bool Alpha>
void filterRow(const QRgb* line, int width, uchar* out)
{
    *out++ = 1; // sub
    uchar r0 = 0, g0 = 0, b0 = 0, a0 = 0;
    for (int x = 0; x < width; ++x) {
        const QRgb c = line[x];
        const auto r = uchar(qRed(c)), g = uchar(qGreen(c)), b = uchar(qBlue(c));
        *out++ = uchar(r - r0);
        *out++ = uchar(g - g0);
        *out++ = uchar(b - b0);
        r0 = r;
        g0 = g;
        b0 = b;
        if constexpr (Alpha) {
            const auto a = uchar(qAlpha(c));
            *out++ = uchar(a - a0);
            a0 = a;
        }
    }
}

} // namespace

QByteArray encodePngQuick(const QImage& image)
{
    if (image.isNull())
        return {};
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage src = image.format() == format ? image : image.convertToFormat(format);
    if (src.isNull())
        return {};
    const int width = src.width();
    const int height = src.height();
    const int channels = alpha ? 4 : 3;
    const qsizetype rowBytes = 1 + qsizetype(width) * channels;
    const qsizetype rawBytes = rowBytes * height;
    if (rawBytes > qsizetype(0x7FFFFFFF) - (qsizetype(1) << 20))
        return {};

    // The file is made in a buffer each thread keeps, as large as the picture could
    // need, and copied out at its size: no growing copies, no fresh pages each time.
    thread_local std::vector<uchar> buffer;
    const size_t room = size_t(rawBytes + rawBytes / 4 + (qsizetype(64) << 10));
    if (buffer.size() < room)
        buffer.resize(room);
    uchar* out = buffer.data();
    std::memcpy(out, "\x89PNG\r\n\x1a\n", 8);
    size_t at = 8;
    uchar* header = out + at + 8;
    putU32(header, quint32(width));
    putU32(header + 4, quint32(height));
    header[8] = 8;                            // bits a channel
    header[9] = alpha ? 6 : 2;                // RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filtering, not interlaced
    at = closeChunk(out, at, "IHDR", 13);

    // One IDAT chunk: its data is the whole zlib stream.
    const size_t idat = at;
    std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
    auto stream = std::make_unique<isal_zstream>();
    isal_deflate_init(stream.get());
    stream->level = kLevel;
    stream->level_buf = levelBuffer.data();
    stream->level_buf_size = uint32_t(levelBuffer.size());
    stream->gzip_flag = IGZIP_ZLIB;
    stream->next_out = out + idat + 8;
    stream->avail_out = uint32_t(room - idat - 8 - 12 - 12); // the IDAT's CRC and IEND after it

    const int sliceRows = int(std::max<qsizetype>(1, kSliceBytes / rowBytes));
    std::vector<uchar> slice(size_t(rowBytes) * size_t(sliceRows));
    for (int y = 0; y < height;) {
        const int rows = std::min(sliceRows, height - y);
        for (int i = 0; i < rows; ++i) {
            const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y + i));
            uchar* row = slice.data() + size_t(i) * size_t(rowBytes);
            if (alpha)
                filterRow<true>(line, width, row);
            else
                filterRow<false>(line, width, row);
        }
        y += rows;
        stream->next_in = slice.data();
        stream->avail_in = uint32_t(size_t(rowBytes) * size_t(rows));
        stream->end_of_stream = y == height ? 1 : 0;
        stream->flush = NO_FLUSH;
        if (isal_deflate(stream.get()) != COMP_OK || stream->avail_in > 0 || stream->avail_out == 0)
            return encodePng(src); // out of room, which the room given leaves no cause for
    }
    if (stream->internal_state.state != ZSTATE_END)
        return encodePng(src);
    at = closeChunk(out, idat, "IDAT", stream->total_out);
    at = closeChunk(out, at, "IEND", 0);
    return QByteArray(reinterpret_cast<const char*>(out), qsizetype(at));
}
