// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/png_quick.h"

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

// A chunk whose data already sits at `at` + 8 in `out`, `length` bytes of it: its
// length, type and CRC filled in.
void closeChunk(QByteArray& out, qsizetype at, const char* type, quint32 length)
{
    auto* p = reinterpret_cast<uchar*>(out.data()) + at;
    putU32(p, length);
    std::memcpy(p + 4, type, 4);
    const quint32 crc = crc32_gzip_refl(0, p + 4, uint64_t(length) + 4);
    out.resize(at + 8 + qsizetype(length) + 4);
    putU32(reinterpret_cast<uchar*>(out.data()) + at + 8 + length, crc);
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

    QByteArray out;
    out.reserve(rawBytes / 4 + 4096);
    out.append("\x89PNG\r\n\x1a\n", 8);
    qsizetype at = out.size();
    out.resize(at + 8 + 13 + 4);
    auto* header = reinterpret_cast<uchar*>(out.data()) + at + 8;
    putU32(header, quint32(width));
    putU32(header + 4, quint32(height));
    header[8] = 8;               // bits a channel
    header[9] = alpha ? 6 : 2;   // RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filtering, not interlaced
    closeChunk(out, at, "IHDR", 13);

    // One IDAT chunk: its data is the whole zlib stream.
    const qsizetype idat = out.size();
    out.resize(idat + 8);
    std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
    auto stream = std::make_unique<isal_zstream>();
    isal_deflate_init(stream.get());
    stream->level = kLevel;
    stream->level_buf = levelBuffer.data();
    stream->level_buf_size = uint32_t(levelBuffer.size());
    stream->gzip_flag = IGZIP_ZLIB;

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
        do {
            if (out.size() - idat - 8 - qsizetype(stream->total_out) < 65536)
                out.resize(out.size() + std::max<qsizetype>(out.size() / 2, 1 << 20));
            const qsizetype written = idat + 8 + qsizetype(stream->total_out);
            stream->next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
            stream->avail_out = uint32_t(std::min<qsizetype>(out.size() - written, 0x7FFFFFFF));
            if (isal_deflate(stream.get()) != COMP_OK)
                return {};
        } while (stream->avail_in > 0 || (stream->end_of_stream && stream->internal_state.state != ZSTATE_END));
    }
    const auto deflated = quint32(stream->total_out);
    closeChunk(out, idat, "IDAT", deflated);

    at = out.size();
    out.resize(at + 12);
    closeChunk(out, at, "IEND", 0);
    return out;
}
