// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/draft_format.h"

#include "platform/digest.h"
#include "platform/gbk.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace {

constexpr char kEscape = '\x1b';
constexpr int kMarkerSize = 3; // "@*$"
constexpr int kShapeFields = 6;
constexpr int kStyleValues = 16;
// How many separators, from the last one back, may be the end of the picture part: a
// shape's picture can hold the separator's bytes, so the last one is not always it.
constexpr int kPicturePartCandidates = 64;

const QByteArray kTrue = toGbk(QStringLiteral("真"));
const QByteArray kFalse = toGbk(QStringLiteral("假"));

struct EscapePair {
    char plain;
    char code;
};
constexpr EscapePair kEscapes[] = {{'|', 'p'}, {'=', 'e'}, {',', 'c'}, {'%', 'P'}, {kEscape, 'E'}};

QByteArray escapeField(const QString& text)
{
    const QByteArray bytes = toGbk(text);
    QByteArray out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto* pair =
            std::find_if(std::begin(kEscapes), std::end(kEscapes), [b](const EscapePair& e) { return e.plain == b; });
        if (pair != std::end(kEscapes)) {
            out += kEscape;
            out += pair->code;
        } else {
            out += b;
        }
    }
    return out;
}

std::optional<QString> unescapeField(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != kEscape) {
            bytes += field[i];
            continue;
        }
        if (++i == field.size())
            return std::nullopt;
        const char code = field[i];
        const auto* pair = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                        [code](const EscapePair& e) { return e.code == code; });
        if (pair == std::end(kEscapes))
            return std::nullopt;
        bytes += pair->plain;
    }
    return fromGbk(bytes);
}

// A decimal integer as the writer puts it: an optional "-", digits, and an optional
// fraction that is cut off. Nothing for anything else or a value beyond 32 bits.
std::optional<qint32> integerField(const QByteArray& text)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (negative)
        ++i;
    qint64 value = 0;
    const qsizetype digitsFrom = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (i == digitsFrom)
        return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        }
    }
    if (i != text.size())
        return std::nullopt;
    value = negative ? -value : value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

std::optional<bool> flagField(const QByteArray& text)
{
    if (text == kTrue)
        return true;
    if (text == kFalse)
        return false;
    return std::nullopt;
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

void appendInt32(QByteArray& out, qint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    out.append(raw, 4);
    out.append(kDraftTableSeparator, kMarkerSize);
}

qint32 int32At(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

bool markerAt(const QByteArray& bytes, qsizetype at, const char* marker, qsizetype size)
{
    return at >= 0 && at + size <= bytes.size() && std::memcmp(bytes.constData() + at, marker, size_t(size)) == 0;
}

// The frame table between `from` and `to`; nothing when it breaks off.
std::optional<std::vector<FrameRecord>> parseFrameTable(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    std::vector<FrameRecord> frames;
    qsizetype pos = from;
    while (pos < to) {
        constexpr qsizetype kFixed = 3 * (4 + kMarkerSize);
        if (pos + kFixed > to)
            return std::nullopt;
        for (int k = 0; k < 3; ++k)
            if (!markerAt(bytes, pos + 4 + k * (4 + kMarkerSize), kDraftTableSeparator, kMarkerSize))
                return std::nullopt;
        FrameRecord record;
        record.offset = int32At(bytes, pos);
        record.length = int32At(bytes, pos + 4 + kMarkerSize);
        record.delayMs = int32At(bytes, pos + 2 * (4 + kMarkerSize));
        const qsizetype digestEnd = bytes.indexOf(kDraftTableSeparator, pos + kFixed);
        if (digestEnd < 0 || digestEnd + kMarkerSize > to)
            return std::nullopt;
        if (record.offset < 0 || record.length < 0 || record.delayMs < 0)
            return std::nullopt;
        frames.push_back(record);
        pos = digestEnd + kMarkerSize;
    }
    return frames;
}

// Every block whole and followed by the separator; a record that shares the block of an
// earlier one gets a copy of it at the end, so that no two records share a block.
bool checkBlocks(QByteArray& picturePart, std::vector<FrameRecord>& frames)
{
    for (const FrameRecord& r : frames)
        if (r.offset + r.length + kFrameSeparatorSize > picturePart.size()
            || !markerAt(picturePart, r.offset + r.length, kFrameSeparator, kFrameSeparatorSize))
            return false;
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return frames[a].offset < frames[b].offset; });
    const qsizetype originalSize = picturePart.size();
    const FrameRecord* previous = nullptr;
    for (const size_t i : order) {
        FrameRecord& r = frames[i];
        if (previous && r.offset == previous->offset && r.length == previous->length) {
            const QByteArray block = picturePart.mid(r.offset, r.length);
            r.offset = picturePart.size();
            picturePart += block;
            picturePart.append(kFrameSeparator, kFrameSeparatorSize);
            continue;
        }
        if (previous && r.offset < previous->offset + previous->length + kFrameSeparatorSize)
            return false;
        if (r.offset >= originalSize)
            return false;
        previous = &r;
    }
    return true;
}

std::optional<std::vector<QByteArray>> parsePictures(const QByteArray& part)
{
    std::vector<QByteArray> pictures;
    const qsizetype endSize = qsizetype(std::strlen(kDraftPictureEnd));
    qsizetype pos = 0;
    while (pos < part.size()) {
        // A BMP says its own size, and may hold the end marker's bytes among its pixels.
        if (markerAt(part, pos, "BM", 2) && pos + 6 <= part.size()) {
            const quint32 size = qFromLittleEndian<quint32>(part.constData() + pos + 2);
            if (size >= 2 && qint64(size) + endSize <= part.size() - pos
                && markerAt(part, pos + qsizetype(size), kDraftPictureEnd, endSize)) {
                pictures.push_back(part.mid(pos, qsizetype(size)));
                pos += qsizetype(size) + endSize;
                continue;
            }
        }
        const qsizetype end = part.indexOf(kDraftPictureEnd, pos);
        if (end < 0)
            return std::nullopt;
        pictures.push_back(part.mid(pos, end - pos));
        pos = end + endSize;
    }
    return pictures;
}

std::optional<QList<QPoint>> parsePoints(const QByteArray& field)
{
    if (field.isEmpty())
        return QList<QPoint>{QPoint(0, 0)}; // a record without points has the one every shape has
    if (!field.endsWith(','))
        return std::nullopt;
    const QList<QByteArray> values = field.left(field.size() - 1).split(',');
    if (values.size() % 2 != 0)
        return std::nullopt;
    QList<QPoint> points;
    points.reserve(values.size() / 2);
    for (qsizetype k = 0; k < values.size(); k += 2) {
        const auto x = integerField(values[k]);
        const auto y = integerField(values[k + 1]);
        if (!x || !y)
            return std::nullopt;
        points.append(QPoint(*x, *y));
    }
    return points;
}

std::optional<DraftShape> parseShapeRecord(const QByteArray& record, int pictureCount)
{
    const QList<QByteArray> fields = record.split('|');
    if (fields.size() != kShapeFields)
        return std::nullopt;
    DraftShape out;
    ShapeRecord& shape = out.shape;
    const auto kind = unescapeField(fields[0]);
    const auto points = parsePoints(fields[1]);
    const QList<QByteArray> rect = fields[2].split(',');
    const auto pictureNumber = integerField(fields[3]);
    const auto text = unescapeField(fields[4]);
    const QList<QByteArray> style = fields[5].split(',');
    if (!kind || !points || rect.size() != 4 || !pictureNumber || !text || style.size() != kStyleValues)
        return std::nullopt;
    shape.kind = *kind;
    shape.points = *points;
    qint32 r[4];
    for (int k = 0; k < 4; ++k) {
        const auto v = integerField(rect[k]);
        if (!v)
            return std::nullopt;
        r[k] = *v;
    }
    shape.rect = Rect{r[0], r[1], r[2], r[3]};
    if (shape.kind == kKindPicture) {
        if (*pictureNumber < 1 || *pictureNumber > pictureCount)
            return std::nullopt;
        out.pictureNumber = *pictureNumber;
    }
    shape.text = *text;

    qint32 ints[10];
    for (int k = 0; k < 10; ++k) {
        const auto v = integerField(style[k]);
        if (!v)
            return std::nullopt;
        ints[k] = *v;
    }
    bool flags[4];
    for (int k = 0; k < 4; ++k) {
        const auto f = flagField(style[10 + k]);
        if (!f)
            return std::nullopt;
        flags[k] = *f;
    }
    const auto size = integerField(style[14]);
    const auto name = unescapeField(style[15]);
    if (!size || !name)
        return std::nullopt;
    StyleRecord& s = shape.style;
    s.drawingUnit = ints[0];
    s.penType = ints[1];
    s.drawMode = ints[2];
    s.penWidth = ints[3];
    s.penColor = ints[4];
    s.brushType = ints[5];
    s.brushColor = ints[6];
    s.textColor = ints[7];
    s.textBackColor = ints[8];
    s.font.angle = ints[9];
    s.font.bold = flags[0];
    s.font.italic = flags[1];
    s.font.underline = flags[2];
    s.font.strikeout = flags[3];
    s.font.size = *size;
    s.font.name = *name;
    return out;
}

bool parseShapesPart(const QByteArray& part, DraftContents& contents)
{
    const qsizetype picturesAt = part.indexOf(kDraftPicturesMarker);
    if (picturesAt < 0)
        return false;
    auto pictures = parsePictures(part.mid(picturesAt + qsizetype(std::strlen(kDraftPicturesMarker))));
    if (!pictures)
        return false;
    const QList<QByteArray> records = part.left(picturesAt).split('=');
    if (!records.last().isEmpty())
        return false; // every record ends with "="
    for (qsizetype k = 0; k + 1 < records.size(); ++k) {
        auto shape = parseShapeRecord(records[k], int(pictures->size()));
        if (!shape)
            return false;
        contents.shapes.push_back(std::move(*shape));
    }
    contents.pictures = std::move(*pictures);
    contents.hasShapes = true;
    return true;
}

// The draft read with the picture part ending at the separator at `separatorAt`.
// `stopped` is set when `carryOn` said to stop.
std::optional<DraftContents> parseFrom(const QByteArray& bytes, qsizetype separatorAt,
                                       const std::function<bool(qint64)>& carryOn, bool& stopped)
{
    const qsizetype tableFrom = separatorAt + kFrameSeparatorSize;
    const qsizetype shapesAt = bytes.indexOf(kDraftShapesMarker, tableFrom);
    const qsizetype tableTo = shapesAt < 0 ? bytes.size() : shapesAt;
    auto frames = parseFrameTable(bytes, tableFrom, tableTo);
    if (!frames)
        return std::nullopt;
    DraftContents contents;
    if (frames->empty()) {
        if (separatorAt != 0)
            return std::nullopt; // pictures without a table
    } else {
        contents.picturePart = bytes.left(tableFrom);
        if (!checkBlocks(contents.picturePart, *frames))
            return std::nullopt;
        qint64 digested = 0;
        for (FrameRecord& r : *frames) {
            r.digest = digestText(QByteArray::fromRawData(contents.picturePart.constData() + r.offset, r.length));
            digested += r.length;
            if (carryOn && !carryOn(digested)) {
                stopped = true;
                return std::nullopt;
            }
        }
        contents.frames = std::move(*frames);
    }
    if (shapesAt >= 0 && !parseShapesPart(bytes.mid(shapesAt + qsizetype(std::strlen(kDraftShapesMarker))), contents))
        return std::nullopt;
    return contents;
}

} // namespace

QByteArray encodeShapeRecord(const ShapeRecord& shape, int pictureNumber)
{
    QByteArray out = escapeField(shape.kind);
    out += '|';
    for (const QPoint& p : shape.points)
        out += number(p.x()) + ',' + number(p.y()) + ',';
    out += '|';
    out += number(shape.rect.left) + ',' + number(shape.rect.top) + ',' + number(shape.rect.right) + ','
           + number(shape.rect.bottom);
    out += '|';
    out += number(pictureNumber);
    out += '|';
    out += escapeField(shape.text);
    out += '|';
    const StyleRecord& s = shape.style;
    for (const qint32 v : {s.drawingUnit, s.penType, s.drawMode, s.penWidth, s.penColor, s.brushType, s.brushColor,
                           s.textColor, s.textBackColor, s.font.angle})
        out += number(v) + ',';
    for (const bool flag : {s.font.bold, s.font.italic, s.font.underline, s.font.strikeout})
        out += (flag ? kTrue : kFalse) + ',';
    out += number(s.font.size) + ',' + escapeField(s.font.name);
    out += '=';
    return out;
}

std::optional<QByteArray> encodeFrameTable(const std::vector<FrameRecord>& frames)
{
    QByteArray out;
    const auto fits = [](qint64 v) { return v >= 0 && v <= std::numeric_limits<qint32>::max(); };
    for (const FrameRecord& r : frames) {
        if (!fits(r.offset) || !fits(r.length) || !fits(r.offset + r.length + kFrameSeparatorSize) || !fits(r.delayMs))
            return std::nullopt;
        appendInt32(out, qint32(r.offset));
        appendInt32(out, qint32(r.length));
        appendInt32(out, r.delayMs);
        out += r.digest.toLatin1();
        out.append(kDraftTableSeparator, kMarkerSize);
    }
    return out;
}

std::optional<DraftContents> parseDraft(const QByteArray& bytes, const std::function<bool(qint64)>& carryOn)
{
    qsizetype at = bytes.lastIndexOf(kFrameSeparator);
    bool stopped = false;
    for (int tries = 0; at >= 0 && tries < kPicturePartCandidates; ++tries) {
        if (auto contents = parseFrom(bytes, at, carryOn, stopped))
            return contents;
        if (at == 0 || stopped)
            break;
        at = bytes.lastIndexOf(kFrameSeparator, at - 1);
    }
    return std::nullopt;
}
