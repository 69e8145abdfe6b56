// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/picture.h"

#include "codec/gif_writer.h"
#include "platform/log.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace {

// The pixel's RGB with alpha forced opaque, not composited on anything.
QImage opaqueRgb32(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return {};
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    return argb.convertToFormat(QImage::Format_RGB32);
}

QByteArray writeWith(const QImage& image, const char* format, int quality, int compression)
{
    if (image.isNull())
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    if (!writer.write(image))
        return {};
    buffer.close();
    return out;
}

void putU16(char* p, quint32 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

void putU32(char* p, quint32 v)
{
    putU16(p, v & 0xFFFF);
    putU16(p + 2, v >> 16);
}

} // namespace

std::optional<QImage> decodePicture(const QByteArray& bytes)
{
    QString why;
    std::optional<QImage> image = decodePictureChecked(bytes, &why);
    if (!image)
        qCWarning(lcFiles) << "picture of" << bytes.size() << "bytes not decoded:" << why;
    return image;
}

std::optional<QImage> decodePictureArea(const QByteArray& bytes, const QRect& area, QPoint& origin)
{
    QBuffer buffer;
    QImageReader reader;
    if (!picturedecode::openReader(bytes, buffer, reader))
        return decodePicture(bytes); // refused there, with the reason logged
    const QSize announced = reader.size();
    if (!announced.isValid() || !picturedecode::refusalBeforeDecoding(bytes, reader.format(), announced).isEmpty()) {
        // No header size to clip by (or a refusal decodePicture reports): decode the whole.
        std::optional<QImage> whole = decodePicture(bytes);
        const QRect part = whole ? area & whole->rect() : QRect();
        if (part.isEmpty())
            return std::nullopt;
        origin = part.topLeft();
        return whole->copy(part);
    }
    const QRect part = area & QRect(QPoint(0, 0), announced);
    if (part.isEmpty())
        return std::nullopt;
    reader.setClipRect(part);
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.size() != part.size()) {
        qCWarning(lcFiles) << "picture area not decoded:" << reader.errorString();
        return std::nullopt;
    }
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    origin = part.topLeft();
    return image;
}

QSize pictureSize(const QByteArray& bytes)
{
    QBuffer buffer;
    QImageReader reader;
    if (!picturedecode::openReader(bytes, buffer, reader))
        return {};
    const QSize size = reader.size();
    if (size.isValid())
        return picturedecode::refusalBeforeDecoding(bytes, reader.format(), size).isEmpty() ? size : QSize();
    const std::optional<QImage> image = decodePicture(bytes);
    return image ? image->size() : QSize();
}

QSize announcedPictureSize(const QByteArray& bytes)
{
    QBuffer buffer;
    QImageReader reader;
    if (!picturedecode::openReader(bytes, buffer, reader))
        return {};
    return reader.size();
}

QByteArray encodeBmp(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage src = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32);
    if (src.isNull())
        return {};
    const qint64 width = src.width();
    const qint64 height = src.height();
    const qint64 rowBytes = (width * 3 + 3) & ~qint64(3);
    const qint64 pixelBytes = rowBytes * height;
    constexpr qint64 headerBytes = 14 + 40;
    if (headerBytes + pixelBytes > qint64(0xFFFFFFFFu))
        return {};

    QByteArray out(headerBytes + pixelBytes, '\0');
    char* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    putU32(p + 2, quint32(headerBytes + pixelBytes));
    putU32(p + 10, quint32(headerBytes)); // pixel data offset
    putU32(p + 14, 40);                   // info header size
    putU32(p + 18, quint32(width));
    putU32(p + 22, quint32(height));     // positive: bottom-up
    putU16(p + 26, 1);                   // planes
    putU16(p + 28, 24);                  // bits per pixel
    putU32(p + 34, quint32(pixelBytes)); // compression (30), resolution (38, 42) and colours (46, 50) stay 0

    char* row = p + headerBytes;
    for (qint64 y = height - 1; y >= 0; --y, row += rowBytes) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(int(y)));
        char* out3 = row;
        for (qint64 x = 0; x < width; ++x, out3 += 3) {
            out3[0] = char(qBlue(line[x]));
            out3[1] = char(qGreen(line[x]));
            out3[2] = char(qRed(line[x]));
        }
    }
    return out;
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    return writeWith(opaqueRgb32(image), "jpeg", std::clamp(quality, 0, 100), -1);
}

QByteArray encodePng(const QImage& image)
{
    return writeWith(image, "png", -1, -1);
}

QByteArray encodeTiff(const QImage& image)
{
    constexpr int kLzw = 1; // the TIFF writer's compression setting for LZW
    return writeWith(image, "tiff", -1, kLzw);
}

QByteArray encodeGif(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    // One frame: nothing for a pipeline of frames to overlap, its own work is spread.
    GifOptions options;
    options.threads = 1;
    options.spreadFrameWork = true;
    GifWriter writer(&buffer, image.size(), options);
    if (!writer.addFrame(image, 0) || !writer.finish())
        return {};
    buffer.close();
    return out;
}
