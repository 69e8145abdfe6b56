// SPDX-License-Identifier: GPL-3.0-or-later
// What each shape kind does, in one table: how it is drawn, how a point hits it, whether
// its points follow a drag and whether its first point holds direction flags. The
// renderer, the hit test, the shape drag and the shape eraser all look a kind up here.
#pragma once

#include "board/shape.h"
#include "codec/picture_store.h"

// How a shape is drawn: by the full redraw in its own right, or quickly onto 主画板
// (square corners; pictures keyed by the board's background colour unless that is 0).
enum class Drawing { Full, Quick };

// How the hit test decides that a point inside a shape's box hits it.
enum class HitBy {
    Box,   // anywhere in the box
    Pixel, // the shape drawn alone covers the point's pixel
};

struct ShapeKind {
    const QString& text; // the kind as it is stored in the record
    // Draws the shape on a board in the board's current style.
    void (*draw)(Canvas& canvas, const ShapeRecord& shape, const PictureStore& pictures, Drawing drawing);
    HitBy hit;
    bool pointsFollowDrag; // the points are board positions (drawn through them, moved with the shape)
    bool directionFlags;   // the first point's x and y say the shape runs from right / from bottom
};

// The row of a kind text; nullptr for a text no row has (such a shape is never drawn).
const ShapeKind* shapeKind(const QString& text);
