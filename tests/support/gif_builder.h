// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-made GIF files for reader tests, written with giflib image by image: any
// disposal method, transparent index, local colour table, interlacing, and images
// placed anywhere (also partly off the logical screen); and written byte by byte for
// what giflib does not write.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QRgb>

#include <gif_lib.h>

#include <map>
#include <utility>
#include <vector>

struct GifBuilderImage {
    QRect rect;                     // left, top, width, height as stored
    std::vector<quint8> indexes;    // width × height, row by row (top to bottom)
    std::vector<QRgb> localColours; // empty: the global table
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
    int delay = 0;       // hundredths
    bool control = true; // write a graphic control block
    bool interlace = false;
};

namespace gif_builder_detail {

inline int writeToBytes(GifFileType* gif, const GifByteType* data, int count)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), count);
    return count;
}

// A colour map of 2^n entries holding the colours (the rest black).
inline ColorMapObject* makeMap(const std::vector<QRgb>& colours)
{
    int size = 2;
    while (size < int(colours.size()))
        size *= 2;
    std::vector<GifColorType> entries(size_t(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i)
        entries[i] = GifColorType{GifByteType(qRed(colours[i])), GifByteType(qGreen(colours[i])),
                                  GifByteType(qBlue(colours[i]))};
    return GifMakeMapObject(size, entries.data());
}

} // namespace gif_builder_detail

// The GIF's bytes; empty when giflib refused something.
inline QByteArray buildGif(int width, int height, const std::vector<QRgb>& globalColours,
                           const std::vector<GifBuilderImage>& images)
{
    using namespace gif_builder_detail;
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToBytes, &error);
    if (!gif)
        return {};
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = globalColours.empty() ? nullptr : makeMap(globalColours);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, global) != GIF_ERROR;
    for (const GifBuilderImage& image : images) {
        if (!ok)
            break;
        if (image.control) {
            GraphicsControlBlock gcb{image.disposal, false, image.delay, image.transparent};
            GifByteType block[4];
            EGifGCBToExtension(&gcb, block);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) != GIF_ERROR;
        }
        ColorMapObject* local = image.localColours.empty() ? nullptr : makeMap(image.localColours);
        ok = ok
             && EGifPutImageDesc(gif, image.rect.x(), image.rect.y(), image.rect.width(), image.rect.height(),
                                 image.interlace, local)
                    != GIF_ERROR;
        GifFreeMapObject(local);
        const int w = image.rect.width();
        const int h = image.rect.height();
        std::vector<int> rows;
        if (image.interlace) {
            for (int y = 0; y < h; y += 8)
                rows.push_back(y);
            for (int y = 4; y < h; y += 8)
                rows.push_back(y);
            for (int y = 2; y < h; y += 4)
                rows.push_back(y);
            for (int y = 1; y < h; y += 2)
                rows.push_back(y);
        } else {
            for (int y = 0; y < h; ++y)
                rows.push_back(y);
        }
        for (const int y : rows) {
            if (!ok)
                break;
            std::vector<GifPixelType> line(image.indexes.begin() + size_t(y) * size_t(w),
                                           image.indexes.begin() + size_t(y + 1) * size_t(w));
            ok = EGifPutLine(gif, line.data(), w) != GIF_ERROR;
        }
    }
    GifFreeMapObject(global);
    ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
    return ok ? out : QByteArray();
}

// GIFs written byte by byte, for what giflib's writer does not make: no colour table at
// all, LZW minimum code sizes above 8, anything after an image.

// An image's data as a GIF stores it: the LZW minimum code size (2 to 11), the coded
// indexes in sub-blocks of up to 255 bytes, and the empty block that ends them. The
// code table is started again when it is full.
inline QByteArray lzwImageData(const std::vector<int>& indexes, int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    QByteArray coded;
    quint32 pending = 0;
    int bits = 0;
    const auto put = [&](int code, int width) {
        pending |= quint32(code) << bits;
        bits += width;
        for (; bits >= 8; bits -= 8, pending >>= 8)
            coded.append(char(pending & 0xFF));
    };
    std::map<std::pair<int, int>, int> table; // (string's code, next index) -> code
    int next = end + 1;
    int width = minCodeSize + 1;
    put(clear, width);
    int string = -1;
    for (const int index : indexes) {
        if (string < 0) {
            string = index;
            continue;
        }
        const auto found = table.find({string, index});
        if (found != table.end()) {
            string = found->second;
            continue;
        }
        put(string, width);
        if (next < 4096) {
            table[{string, index}] = next++;
            if (next > (1 << width) && width < 12)
                ++width;
        } else {
            put(clear, width);
            table.clear();
            next = end + 1;
            width = minCodeSize + 1;
        }
        string = index;
    }
    if (string >= 0)
        put(string, width);
    put(end, width);
    if (bits > 0)
        coded.append(char(pending & 0xFF));
    QByteArray out(1, char(minCodeSize));
    for (qsizetype i = 0; i < coded.size(); i += 255) {
        const QByteArray block = coded.mid(i, 255);
        out += char(block.size()) + block;
    }
    return out + QByteArray(1, '\0');
}

struct RawGifImage {
    QRect rect;
    std::vector<int> indexes; // width × height, row by row (top to bottom)
    int minCodeSize = 8;
    std::vector<QRgb> localColours; // empty: none
    int delay = -1;                 // hundredths; -1: no graphic control block
    bool interlace = false;
};

namespace gif_builder_detail {

inline void putWord(QByteArray& out, int value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

// The colour table's size field and its entries (2^(field + 1) of them, the rest black).
inline std::pair<int, QByteArray> rawTable(const std::vector<QRgb>& colours)
{
    int field = 0;
    while ((2 << field) < int(colours.size()))
        ++field;
    QByteArray table(3 * (2 << field), '\0');
    for (size_t i = 0; i < colours.size(); ++i) {
        table[qsizetype(3 * i)] = char(qRed(colours[i]));
        table[qsizetype(3 * i + 1)] = char(qGreen(colours[i]));
        table[qsizetype(3 * i + 2)] = char(qBlue(colours[i]));
    }
    return {field, table};
}

} // namespace gif_builder_detail

// A GIF89a header and logical screen, with the screen's colour table when there are colours.
inline QByteArray rawGifHeader(int width, int height, const std::vector<QRgb>& globalColours)
{
    using namespace gif_builder_detail;
    QByteArray out("GIF89a");
    putWord(out, width);
    putWord(out, height);
    const auto [field, table] = rawTable(globalColours);
    out += char(globalColours.empty() ? 0 : 0x80 | 0x70 | field);
    out += '\0'; // background
    out += '\0'; // aspect
    return globalColours.empty() ? out : out + table;
}

// One image: its graphic control block when it has a delay, its descriptor, its own
// colour table and its data.
inline QByteArray rawGifImage(const RawGifImage& image)
{
    using namespace gif_builder_detail;
    QByteArray out;
    if (image.delay >= 0) {
        out += QByteArray("\x21\xF9\x04\x00", 4);
        putWord(out, image.delay);
        out += QByteArray("\x00\x00", 2);
    }
    out += ',';
    putWord(out, image.rect.x());
    putWord(out, image.rect.y());
    putWord(out, image.rect.width());
    putWord(out, image.rect.height());
    const auto [field, table] = rawTable(image.localColours);
    out += char((image.localColours.empty() ? 0 : 0x80 | field) | (image.interlace ? 0x40 : 0));
    if (!image.localColours.empty())
        out += table;
    const int w = image.rect.width();
    std::vector<int> rows;
    if (image.interlace) {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < image.rect.height(); y += step)
                rows.push_back(y);
    } else {
        for (int y = 0; y < image.rect.height(); ++y)
            rows.push_back(y);
    }
    std::vector<int> stored;
    for (const int y : rows)
        stored.insert(stored.end(), image.indexes.begin() + size_t(y) * size_t(w),
                      image.indexes.begin() + size_t(y + 1) * size_t(w));
    return out + lzwImageData(stored, image.minCodeSize);
}

// A whole GIF: header, images and the trailer.
inline QByteArray rawGif(int width, int height, const std::vector<QRgb>& globalColours,
                         const std::vector<RawGifImage>& images)
{
    QByteArray out = rawGifHeader(width, height, globalColours);
    for (const RawGifImage& image : images)
        out += rawGifImage(image);
    return out + ';';
}
