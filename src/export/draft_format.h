// SPDX-License-Identifier: GPL-3.0-or-later
// The draft file "*.cg", byte for byte:
//
//   picture part   the frame store file as it lies (blocks, each followed by "#!%^&$!*"),
//                  or the separator "#!%^&$!*" alone when there are no frames
//   frame table    per frame in list order: offset, "@*$", length, "@*$", delay, "@*$",
//                  digest text, "@*$" (integers 32-bit little-endian)
//   shapes part    only with shapes: "(&^%##)", the shape text, "*&(!%", then the BMP of
//                  every "图片" shape in list order, each followed by "^&%$"
//
// The shape text holds one record per shape, each ended by "=": kind | points | rect |
// picture number | text | style, the points as "x,y," pairs, the style as sixteen
// values joined by "," (nine integers, font angle, bold, italic, underline, strikeout
// as "真"/"假", size, font name). Texts are GBK.
//
// A kind, text or font name may hold any character: the bytes "|", "=", ",", "%" and
// ESC (0x1B) of their GBK form are written as ESC followed by "p", "e", "c", "P" or
// "E". A draft that has none of them reads as it always did; the markers, which all hold
// "%", can then never appear inside a field.
#pragma once

#include "board/shape.h"
#include "core/frame_store.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

inline constexpr char kDraftTableSeparator[] = "@*$";
inline constexpr char kDraftShapesMarker[] = "(&^%##)";
inline constexpr char kDraftPicturesMarker[] = "*&(!%";
inline constexpr char kDraftPictureEnd[] = "^&%$";

// One shape's record, "=" included. `pictureNumber` is its ordinal among the "图片"
// shapes (0 for every other kind).
QByteArray encodeShapeRecord(const ShapeRecord& shape, int pictureNumber);

// The frame table of these records. Nothing when a value does not fit the file's
// 32-bit fields.
std::optional<QByteArray> encodeFrameTable(const std::vector<FrameRecord>& frames);

// A shape read from a draft; `shape.picture` is 0 and `pictureNumber` says which of the
// draft's pictures (1-based) a "图片" shape shows.
struct DraftShape {
    ShapeRecord shape;
    int pictureNumber = 0;
};

// A draft taken apart and checked through.
struct DraftContents {
    // The bytes that become the frame store file; empty when the draft has no frames.
    QByteArray picturePart;
    // The frames in list order; each block is whole and followed by the separator, and
    // no two share a block (a record that shared one gets a copy at the end of picturePart).
    // Digests are computed anew from the bytes.
    std::vector<FrameRecord> frames;
    bool hasShapes = false; // a shapes part was there
    std::vector<DraftShape> shapes;
    std::vector<QByteArray> pictures; // picture n is pictures[n - 1]
};

// Takes a whole draft apart. Nothing when anything in it is damaged: no separator, a
// frame table that breaks off or points outside the picture part, a field count, a
// number or a flag that is not as written, a picture number without its picture.
// The pictures' bytes are not decoded here. `carryOn`, when given, is told after each
// frame's digest how many picture bytes were digested so far; false stops the reading
// (nothing comes back).
std::optional<DraftContents> parseDraft(const QByteArray& bytes, const std::function<bool(qint64)>& carryOn = {});
