// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture.h"

#include "platform/gif_writer.h"
#include "platform/log.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Pixel memory the image readers may allocate for one picture: the largest
// accepted picture at 8 bytes a pixel (16-bit channels).
constexpr int kAllocationLimitMb = int(kMaxPicturePixels * 8 / (1024 * 1024));

// Reader format for the bytes, recognised by their signature; empty when the
// bytes are none of the accepted kinds.
QByteArray formatOf(const QByteArray& bytes)
{
    const auto startsWith = [&bytes](const char* magic, qsizetype length) {
        return bytes.size() >= length && std::memcmp(bytes.constData(), magic, size_t(length)) == 0;
    };
    if (startsWith("BM", 2))
        return "bmp";
    if (startsWith("\xFF\xD8\xFF", 3))
        return "jpeg";
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6))
        return "gif";
    if (startsWith("\x89PNG\r\n\x1A\n", 8))
        return "png";
    if (startsWith("II*\0", 4) || startsWith("MM\0*", 4))
        return "tiff";
    return {};
}

quint32 leU32(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
        | quint32(uchar(b[at + 3])) << 24;
}

quint32 leU16(const QByteArray& b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8;
}

// False when an uncompressed BMP holds fewer pixel bytes than its header
// announces; the BMP reader would give back a partly blank picture.
bool bmpPixelsComplete(const QByteArray& b)
{
    if (b.size() < 26)
        return false;
    const quint32 infoSize = leU32(b, 14);
    qint64 width = 0, height = 0, bits = 0;
    quint32 compression = 0;
    if (infoSize == 12) {
        width = leU16(b, 18);
        height = leU16(b, 20);
        bits = leU16(b, 24);
    } else {
        if (b.size() < 54)
            return false;
        width = qint32(leU32(b, 18));
        height = qint32(leU32(b, 22));
        bits = leU16(b, 28);
        compression = leU32(b, 30);
    }
    constexpr quint32 kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;
    if (compression != kRgb && compression != kBitfields && compression != kAlphaBitfields)
        return true;  // run-length data has no fixed size; the reader checks it
    if (width <= 0 || height == 0 || bits <= 0 || bits > 32)
        return true;  // malformed: left to the reader to refuse
    if (width > kMaxPictureSide || std::abs(height) > kMaxPictureSide)
        return false;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    const qint64 needed = qint64(leU32(b, 10)) + rowBytes * std::abs(height);
    return needed <= b.size();
}

bool sizeAcceptable(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxPictureSide
        && size.height() <= kMaxPictureSide && qint64(size.width()) * size.height() <= kMaxPicturePixels;
}

void applyAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMb); });
}

// A reader bound to `buffer` with the handler chosen by signature only.
bool openReader(const QByteArray& bytes, QBuffer& buffer, QImageReader& reader)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return false;
    applyAllocationLimit();
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    reader.setAutoDetectImageFormat(false);
    reader.setFormat(format);
    reader.setDevice(&buffer);
    return reader.canRead();
}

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

}  // namespace

std::optional<QImage> decodePicture(const QByteArray& bytes)
{
    const auto refused = [&bytes](const auto& why) {
        qCWarning(lcFiles) << "picture of" << bytes.size() << "bytes not decoded:" << why;
        return std::nullopt;
    };
    QBuffer buffer;
    QImageReader reader;
    if (!openReader(bytes, buffer, reader))
        return refused("no readable BMP, JPEG, GIF, PNG or TIFF");
    const QSize announced = reader.size();
    if (announced.isValid() && !sizeAcceptable(announced))
        return refused(QStringLiteral("size %1x%2 out of range").arg(announced.width()).arg(announced.height()));
    if (reader.format() == "bmp" && !bmpPixelsComplete(bytes))
        return refused("the BMP holds fewer pixels than its header announces");
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refused(reader.errorString());
    if (!sizeAcceptable(image.size()))
        return refused(QStringLiteral("size %1x%2 out of range").arg(image.width()).arg(image.height()));
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return refused("no memory to convert its pixels");
    return image;
}

std::optional<QImage> decodePictureArea(const QByteArray& bytes, const QRect& area, QPoint& origin)
{
    QBuffer buffer;
    QImageReader reader;
    if (!openReader(bytes, buffer, reader))
        return decodePicture(bytes); // refused there, with the reason logged
    const QSize announced = reader.size();
    if (!announced.isValid() || !sizeAcceptable(announced) || (reader.format() == "bmp" && !bmpPixelsComplete(bytes))) {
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
    if (!openReader(bytes, buffer, reader))
        return {};
    const QSize size = reader.size();
    if (size.isValid())
        return sizeAcceptable(size) ? size : QSize();
    const std::optional<QImage> image = decodePicture(bytes);
    return image ? image->size() : QSize();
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
    putU32(p + 10, quint32(headerBytes));  // pixel data offset
    putU32(p + 14, 40);                     // info header size
    putU32(p + 18, quint32(width));
    putU32(p + 22, quint32(height));        // positive: bottom-up
    putU16(p + 26, 1);                      // planes
    putU16(p + 28, 24);                     // bits per pixel
    putU32(p + 34, quint32(pixelBytes));    // compression (30), resolution (38, 42) and colours (46, 50) stay 0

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
    constexpr int kLzw = 1;  // the TIFF writer's compression setting for LZW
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
    GifOptions options;
    options.spreadFrameWork = true;
    GifWriter writer(&buffer, image.size(), options);
    if (!writer.addFrame(image, 0) || !writer.finish())
        return {};
    buffer.close();
    return out;
}
