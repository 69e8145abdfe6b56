// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/picture_decode.h"

#include <QBuffer>
#include <QImageReader>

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

quint32 leU32(const QByteArray& b, qsizetype at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
           | quint32(uchar(b[at + 3])) << 24;
}

quint32 leU16(const QByteArray& b, qsizetype at)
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
        return true; // run-length data has no fixed size; the reader checks it
    if (width <= 0 || height == 0 || bits <= 0 || bits > 32)
        return true; // malformed: left to the reader to refuse
    if (width > kMaxPictureSide || std::abs(height) > kMaxPictureSide)
        return false;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    const qint64 needed = qint64(leU32(b, 10)) + rowBytes * std::abs(height);
    return needed <= b.size();
}

void applyAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMb); });
}

// Screens up to this many pixels are taken whatever their images fill.
constexpr qint64 kGifScreenAlways = qint64(256) * 256;
// Beyond that, the screen may have this many times the pixels its images fill.
constexpr qint64 kGifScreenPerHeldPixel = 64;

} // namespace

namespace picturedecode {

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

bool sizeAcceptable(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide
           && qint64(size.width()) * size.height() <= kMaxPicturePixels;
}

QString refusalBeforeDecoding(const QByteArray& bytes, const QByteArray& format, QSize size)
{
    if (size.isValid() && !sizeAcceptable(size))
        return QStringLiteral("size %1x%2 out of range").arg(size.width()).arg(size.height());
    if (format == "bmp" && !bmpPixelsComplete(bytes))
        return QStringLiteral("the BMP holds fewer pixels than its header announces");
    if (format == "gif" && bytes.size() >= 10) {
        const qint64 width = leU16(bytes, 6), height = leU16(bytes, 8);
        if (!gifScreenInProportion(width * height, gifPixelsHeld(bytes)))
            return QStringLiteral("the GIF's screen of %1x%2 is far larger than its images fill")
                .arg(width)
                .arg(height);
    }
    return {};
}

qint64 lzwPixelCapacity(qint64 bytes, int codeSize)
{
    // The k-th code after a clear gives at most k pixels (each table entry is one
    // longer than an earlier one), codes are at least as wide as the table they
    // index, and a full table of 4096 entries gives no entry longer than it holds.
    // Clear codes only lower the count, so none are assumed. The widths here grow one
    // code later than a decoder's, which can only raise the count.
    constexpr qint64 kTable = 4096;
    codeSize = std::clamp(codeSize, 0, 11);
    qint64 bits = std::max<qint64>(bytes, 0) * 8;
    int width = codeSize + 1;
    qint64 next = (qint64(1) << codeSize) + 2; // the next table entry
    qint64 longest = 1;                        // the longest string the next code can give
    qint64 pixels = 0;
    while (bits >= width) {
        if (next >= kTable)
            return pixels + bits / width * longest;
        bits -= width;
        pixels += longest;
        ++longest;
        ++next;
        if (next > (qint64(1) << width) + 1 && width < 12)
            ++width;
    }
    return pixels;
}

qint64 gifPixelsHeld(const QByteArray& b)
{
    if (formatOf(b) != "gif" || b.size() < 13)
        return 0;
    const qint64 screenWidth = leU16(b, 6);
    const qint64 screenHeight = leU16(b, 8);
    const qsizetype n = b.size();
    qsizetype pos = 13;
    if (uchar(b[10]) & 0x80)
        pos += 3 * (qsizetype(2) << (uchar(b[10]) & 7));
    // The sub-blocks at `pos`: their data bytes as far as the file holds them.
    const auto skipBlocks = [&b, &pos, n] {
        qint64 data = 0;
        while (pos < n) {
            const qsizetype length = uchar(b[pos++]);
            if (length == 0)
                break;
            data += std::min<qint64>(length, n - pos);
            pos += length;
        }
        return data;
    };
    qint64 held = 0;
    while (pos < n) {
        const uchar kind = uchar(b[pos]);
        if (kind == 0x21) {
            pos += 2;
            skipBlocks();
        } else if (kind == 0x2C && pos + 10 <= n) {
            const qint64 left = leU16(b, pos + 1), top = leU16(b, pos + 3);
            const qint64 width = leU16(b, pos + 5), height = leU16(b, pos + 7);
            const uchar flags = uchar(b[pos + 9]);
            pos += 10;
            if (flags & 0x80)
                pos += 3 * (qsizetype(2) << (flags & 7));
            if (pos >= n)
                break;
            const int codeSize = uchar(b[pos++]);
            const qint64 data = skipBlocks();
            const qint64 onScreen = std::max<qint64>(0, std::min(left + width, screenWidth) - left)
                                    * std::max<qint64>(0, std::min(top + height, screenHeight) - top);
            held += std::min(onScreen, lzwPixelCapacity(data, codeSize));
        } else {
            break; // the trailer, or bytes that are no block: nothing more is counted
        }
    }
    return held;
}

bool gifScreenInProportion(qint64 screenPixels, qint64 held)
{
    return screenPixels <= kGifScreenAlways || screenPixels / kGifScreenPerHeldPixel <= held;
}

} // namespace picturedecode

std::optional<QImage> decodePictureChecked(const QByteArray& bytes, QString* refusal)
{
    using namespace picturedecode;
    const auto refused = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    QBuffer buffer;
    QImageReader reader;
    if (!openReader(bytes, buffer, reader))
        return refused(QStringLiteral("no readable BMP, JPEG, GIF, PNG or TIFF"));
    if (const QString why = refusalBeforeDecoding(bytes, reader.format(), reader.size()); !why.isEmpty())
        return refused(why);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refused(reader.errorString());
    if (!sizeAcceptable(image.size()))
        return refused(QStringLiteral("size %1x%2 out of range").arg(image.width()).arg(image.height()));
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return refused(QStringLiteral("no memory to convert its pixels"));
    return image;
}
