// SPDX-License-Identifier: GPL-3.0-or-later
// The board's document: the shape list with its selection, the pictures the shapes show,
// the shape clipboard, the "文字" shape reopened in the text box, where pasted shapes go,
// and the operations that keep the picture holds right while shapes come and go.
#pragma once

#include "board/shape.h"
#include "codec/picture_store.h"
#include "platform/life_mark.h"

#include <QPoint>

// Whether addShape takes a new hold on the picture or takes over the caller's.
enum class PictureHold {
    Retain, // the caller keeps its own hold (a copy of a shape that is held elsewhere)
    Adopt,  // the caller hands over the hold it got from PictureStore::load/add
};

struct BoardDocument {
    PictureStore pictures;
    ShapeList shapeList;
    qint32 selectedShape = 0;   // 1-based, 0 for none
    ShapeRecord shapeClipboard; // holds its picture like a listed shape
    QPoint placementPoint;      // last right press, where pasted shapes go

    // The "文字" shape reopened in the text box: its position when reopened and the
    // record as it was, so a commit finds it again (or finds it gone) after the list changed.
    qint32 editedTextShape = 0;
    ShapeRecord editedTextRecord;

    // Watched by the frames asked to be shown under its shapes (board/frame_display.h).
    LifeMark life;

    // Appends a shape at the top.
    void addShape(const ShapeRecord& shape, PictureHold hold = PictureHold::Retain);
    // The shape becomes number index (an index outside 1 .. count appends).
    void insertShape(int index, const ShapeRecord& shape, PictureHold hold = PictureHold::Retain);
    // Removes shape index and releases its picture; nothing for an invalid index.
    void removeShape(int index);
    // Removes every shape, releasing each picture once.
    void clearShapes();
    // The clipboard takes a copy (and a hold on its picture) and lets the old one go.
    void setShapeClipboard(const ShapeRecord& shape);
    // Back to a fresh record.
    void clearShapeClipboard();
};

// Releases the picture of every "图片" shape once. The numbers stay in the records: the
// caller replaces the list right after with ShapeList::clear (not clearShapes).
void unloadShapePictures(BoardDocument& document);
