// SPDX-License-Identifier: GPL-3.0-or-later
// The board's vector objects: the shape record with its style and font, the kind texts,
// the frame-background marker and the 1-based shape list.
#pragma once

#include "platform/canvas.h"
#include "platform/geometry.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <vector>

// The kinds a shape can have; any other text is a shape that is never drawn.
inline const QString kKindLine = QStringLiteral("直线");
inline const QString kKindArrow = QStringLiteral("箭头");
inline const QString kKindRectangle = QStringLiteral("矩形");
inline const QString kKindEllipse = QStringLiteral("椭圆");
inline const QString kKindFreehand = QStringLiteral("画线");
inline const QString kKindPolygon = QStringLiteral("多边");
inline const QString kKindText = QStringLiteral("文字");
inline const QString kKindPicture = QStringLiteral("图片");

// The y of the first point of the picture shape that shows the selected frame.
inline constexpr qint32 frameBackgroundMarker = 5534368;

// The font of a style: angle, bold, italic, underline, strikeout, size, name, in that
// order (the draft file writes the four flags as 32-bit integers).
using FontRecord = CanvasFont;

// A board's drawing style, in the order the draft file stores it.
struct StyleRecord {
    qint32 drawingUnit = 0;
    qint32 penType = 0;
    qint32 drawMode = 0;
    qint32 penWidth = 0;
    qint32 penColor = 0; // 0x00BBGGRR
    qint32 brushType = 0;
    qint32 brushColor = 0;
    qint32 textColor = 0;
    qint32 textBackColor = 0;
    FontRecord font; // 宋体 9 in a fresh record
    bool operator==(const StyleRecord&) const = default;
};

// One vector object on the board. A fresh record is what new shapes and the shape
// clipboard start from: no kind, one point (0, 0), an empty rect, no picture, no text,
// a style of zeros with the font 宋体 9.
//
// Picture numbers are shared by copies. A record in the shape list or the shape
// clipboard holds its picture once in the picture store: whoever puts a copy of a
// picture shape there retains the number, whoever takes one out releases it
// (BoardDocument::addShape, removeShape, clearShapes, setShapeClipboard do this).
struct ShapeRecord {
    QString kind;
    QList<QPoint> points{QPoint(0, 0)}; // never empty; the first carries per-kind data
    Rect rect;
    qint32 picture = 0; // picture store number, "图片" shapes only
    QString text;
    StyleRecord style;
    bool operator==(const ShapeRecord&) const = default;
};

// The first point, or (0, 0) for a record whose list was emptied by mistake.
QPoint firstPoint(const ShapeRecord& shape);

// True for the shape that shows the selected frame under the user's shapes.
bool isFrameBackground(const ShapeRecord& shape);

// True when the record counts as a hold on a picture of the store.
bool holdsPicture(const ShapeRecord& shape);

// The style a board has now, and a style put onto a board: the font first, then unit,
// pen type, draw mode, pen width, pen colour, brush type, brush colour, text colour and
// text background colour.
StyleRecord styleOf(const Canvas& board);
void applyStyle(Canvas& board, const StyleRecord& style);

// The shape list in z-order: shape 1 is drawn first. Indexes are 1-based.
// The list itself knows nothing of picture holds; see ShapeRecord.
class ShapeList {
public:
    int count() const { return int(shapes_.size()); }
    bool isEmpty() const { return shapes_.empty(); }
    bool isValidIndex(int index) const { return index >= 1 && index <= count(); }

    // index must be valid.
    ShapeRecord& at(int index);
    const ShapeRecord& at(int index) const;

    void append(ShapeRecord shape);
    // The shape becomes number index (1 .. count + 1); other indexes append.
    void insert(int index, ShapeRecord shape);
    // Removes and returns shape index; an invalid index gives a fresh record.
    ShapeRecord take(int index);
    // Moves shape from to position to; nothing for an invalid index.
    void move(int from, int to);
    void clear() { shapes_.clear(); }

    std::vector<ShapeRecord>::const_iterator begin() const { return shapes_.begin(); }
    std::vector<ShapeRecord>::const_iterator end() const { return shapes_.end(); }

private:
    std::vector<ShapeRecord> shapes_;
};
