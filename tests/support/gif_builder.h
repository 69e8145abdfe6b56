// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-made GIF files for reader tests, written with giflib image by image: any
// disposal method, transparent index, local colour table, interlacing, and images
// placed anywhere (also partly off the logical screen).
#pragma once

#include <QByteArray>
#include <QRect>
#include <QRgb>

#include <gif_lib.h>

#include <vector>

struct GifBuilderImage {
    QRect rect;                    // left, top, width, height as stored
    std::vector<quint8> indexes;   // width × height, row by row (top to bottom)
    std::vector<QRgb> localColours; // empty: the global table
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
    int delay = 0;                 // hundredths
    bool control = true;           // write a graphic control block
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
        entries[i] = GifColorType{GifByteType(qRed(colours[i])), GifByteType(qGreen(colours[i])), GifByteType(qBlue(colours[i]))};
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
        ok = ok && EGifPutImageDesc(gif, image.rect.x(), image.rect.y(), image.rect.width(), image.rect.height(),
                                    image.interlace, local) != GIF_ERROR;
        GifFreeMapObject(local);
        const int w = image.rect.width();
        const int h = image.rect.height();
        std::vector<int> rows;
        if (image.interlace) {
            for (int y = 0; y < h; y += 8) rows.push_back(y);
            for (int y = 4; y < h; y += 8) rows.push_back(y);
            for (int y = 2; y < h; y += 4) rows.push_back(y);
            for (int y = 1; y < h; y += 2) rows.push_back(y);
        } else {
            for (int y = 0; y < h; ++y) rows.push_back(y);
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
