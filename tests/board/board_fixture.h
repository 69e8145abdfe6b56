// SPDX-License-Identifier: GPL-3.0-or-later
// Small boards and shapes for the board tests.
#pragma once

#include "board/board_state.h"

#include <QImage>

#include <gtest/gtest.h>

inline constexpr Colour kRed = 0x0000FF; // 0x00BBGGRR
inline constexpr Colour kGreen = 0x00FF00;
inline constexpr Colour kBlue = 0xFF0000;
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kBlack = 0x000000;

// A board of the given size with its work boards made as at start-up.
struct SmallBoard : ::testing::Test {
    BoardState board;

    void SetUp() override
    {
        board.canvases.mainBoard.resize(80, 60);
        createWorkBoards(board.canvases);
    }
};

inline ShapeRecord makeShape(const QString& kind, Rect rect, QPoint first = QPoint(0, 0))
{
    ShapeRecord shape;
    shape.kind = kind;
    shape.points = {first};
    shape.rect = rect;
    shape.style.penType = 1;
    shape.style.penWidth = 1;
    shape.style.penColor = qint32(kBlack);
    shape.style.brushType = 1;
    shape.style.brushColor = qint32(kWhite);
    shape.style.drawMode = kDrawModeCopyPen;
    return shape;
}

// A 4 x 2 picture: the left half black, the right half white.
inline QImage blackWhitePicture()
{
    QImage image(4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, x < 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// The number of pixels of the board that are not of this colour.
inline int pixelsOtherThan(const Canvas& canvas, Colour colour)
{
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            count += canvas.pixel(x, y) != colour;
    return count;
}
