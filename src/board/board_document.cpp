// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_document.h"

void BoardDocument::addShape(const ShapeRecord& shape, PictureHold hold)
{
    insertShape(0, shape, hold);
}

void BoardDocument::insertShape(int index, const ShapeRecord& shape, PictureHold hold)
{
    if (hold == PictureHold::Retain && holdsPicture(shape))
        pictures.retain(shape.picture);
    shapeList.insert(index, shape);
}

void BoardDocument::removeShape(int index)
{
    if (!shapeList.isValidIndex(index))
        return;
    const ShapeRecord shape = shapeList.take(index);
    if (holdsPicture(shape))
        pictures.release(shape.picture);
}

void BoardDocument::clearShapes()
{
    for (const ShapeRecord& shape : shapeList)
        if (holdsPicture(shape))
            pictures.release(shape.picture);
    shapeList.clear();
}

void BoardDocument::setShapeClipboard(const ShapeRecord& shape)
{
    // Retain first: the new value may carry the very picture the old one holds.
    if (holdsPicture(shape))
        pictures.retain(shape.picture);
    if (holdsPicture(shapeClipboard))
        pictures.release(shapeClipboard.picture);
    shapeClipboard = shape;
}

void BoardDocument::clearShapeClipboard()
{
    setShapeClipboard(ShapeRecord());
}

void unloadShapePictures(BoardDocument& document)
{
    for (const ShapeRecord& shape : document.shapeList)
        if (holdsPicture(shape))
            document.pictures.release(shape.picture);
}
