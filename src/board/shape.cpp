// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/shape.h"

#include <QtGlobal>

QPoint firstPoint(const ShapeRecord& shape)
{
    return shape.points.isEmpty() ? QPoint(0, 0) : shape.points.first();
}

bool isFrameBackground(const ShapeRecord& shape)
{
    return firstPoint(shape).y() == frameBackgroundMarker;
}

bool holdsPicture(const ShapeRecord& shape)
{
    return shape.kind == kKindPicture && shape.picture != 0;
}

StyleRecord styleOf(const Canvas& board)
{
    StyleRecord style;
    style.drawingUnit = board.drawingUnit();
    style.penType = board.penType();
    style.drawMode = board.drawMode();
    style.penWidth = board.penWidth();
    style.penColor = qint32(board.penColour());
    style.brushType = board.brushType();
    style.brushColor = qint32(board.brushColour());
    style.textColor = qint32(board.textColour());
    style.textBackColor = qint32(board.textBackColour());
    style.font = board.font();
    return style;
}

void applyStyle(Canvas& board, const StyleRecord& style)
{
    board.setFont(style.font);
    board.setDrawingUnit(style.drawingUnit);
    board.setPenType(style.penType);
    board.setDrawMode(style.drawMode);
    board.setPenWidth(style.penWidth);
    board.setPenColour(Colour(style.penColor));
    board.setBrushType(style.brushType);
    board.setBrushColour(Colour(style.brushColor));
    board.setTextColour(Colour(style.textColor));
    board.setTextBackColour(Colour(style.textBackColor));
}

ShapeRecord& ShapeList::at(int index)
{
    Q_ASSERT(isValidIndex(index));
    return shapes_[size_t(index - 1)];
}

const ShapeRecord& ShapeList::at(int index) const
{
    Q_ASSERT(isValidIndex(index));
    return shapes_[size_t(index - 1)];
}

void ShapeList::append(ShapeRecord shape)
{
    shapes_.push_back(std::move(shape));
}

void ShapeList::insert(int index, ShapeRecord shape)
{
    if (index < 1 || index > count())
        shapes_.push_back(std::move(shape));
    else
        shapes_.insert(shapes_.begin() + (index - 1), std::move(shape));
}

ShapeRecord ShapeList::take(int index)
{
    if (!isValidIndex(index))
        return ShapeRecord();
    ShapeRecord shape = std::move(shapes_[size_t(index - 1)]);
    shapes_.erase(shapes_.begin() + (index - 1));
    return shape;
}

void ShapeList::move(int from, int to)
{
    if (!isValidIndex(from) || !isValidIndex(to) || from == to)
        return;
    ShapeRecord shape = std::move(shapes_[size_t(from - 1)]);
    shapes_.erase(shapes_.begin() + (from - 1));
    shapes_.insert(shapes_.begin() + (to - 1), std::move(shape));
}
