// SPDX-License-Identifier: GPL-3.0-or-later
// A drawing board's picture with the drawing state of a classic GDI device context:
// background colour and picture, pen, brush, text colour and background, font, draw mode
// (the 16 binary raster operations) and drawing unit. Pixel rules follow GDI: a rectangle
// (L, T, R, B) covers L..R-1 and T..B-1, a line leaves out its end pixel, and within one
// shape the pen and the brush each touch a pixel at most once. No antialiasing.
#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

// A colour as the program stores it: 0x00BBGGRR.
using Colour = quint32;

inline QRgb toQRgb(Colour c)
{
    return qRgb(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}
inline Colour fromQRgb(QRgb c)
{
    return Colour(qRed(c)) | (Colour(qGreen(c)) << 8) | (Colour(qBlue(c)) << 16);
}

// `source` drawn over the opaque `under` as the board draws pictures: straight
// alpha, each channel (s·a + u·(255 − a) + 127) / 255. The result is opaque.
inline QRgb blendOver(QRgb source, QRgb under)
{
    const int a = qAlpha(source);
    if (a == 255)
        return source;
    if (a == 0)
        return under;
    const auto mix = [a](int s, int u) { return (s * a + u * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(source), qRed(under)), mix(qGreen(source), qGreen(under)), mix(qBlue(source), qBlue(under)));
}

// Pen type items: 0 null, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 inside frame.
inline constexpr int kPenTypeCount = 7;
// Brush type items: 0 hollow, 1 solid colour, 2..7 the six classic hatches, 8..55 patterns.
inline constexpr int kBrushTypeCount = 56;
// Draw mode items: item i is the binary raster operation R2 code i + 1 (0 black … 12 copy pen … 15 white).
inline constexpr int kDrawModeCount = 16;
inline constexpr int kDrawModeCopyPen = 12;
// Drawing unit items: 0 pixels, 1 0.1 mm, 2 0.01 mm, 3 0.01 in, 4 0.001 in, 5 1/1440 in.
inline constexpr int kDrawingUnitCount = 6;

struct CanvasFont {
    qint32 angle = 0; // carried only
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    qint32 size = 9; // points
    QString name = QStringLiteral("宋体");
    bool operator==(const CanvasFont&) const = default;
};

// The Qt font a board writes text in: an installed face standing in for the Windows CJK
// faces, the size in pixels at 96 dots per inch, no smoothing.
QFont toQFont(const CanvasFont& font);

class Canvas {
public:
    // A white board of this size with the initial state: pixel unit, solid pen of width 0
    // (drawn 1 px wide), black pen, solid white brush, copy-pen mode, black text on white,
    // font 宋体 9.
    Canvas(int width = 0, int height = 0);

    int width() const;
    int height() const;
    QSize size() const;
    // New size; the picture is cleared to the background (as a resized board is). Drawn from
    // now on in `memory` when it is a picture of the new size made by pictureMemory (on any
    // thread, so that the window's thread does not wait for the system to hand out the pages
    // of a large board); else in a new picture.
    void resize(int width, int height, QImage memory = {});
    // The size a canvas asked to be width × height gets: each side and the pixels limited.
    static QSize sizeFor(int width, int height);
    // A picture to resize a canvas to this size in (its content is whatever); any thread.
    static QImage pictureMemory(int width, int height);
    // A picture of this size filled with `fill`, made a band of rows at a time; null when
    // `abandon` says so between two bands, or when there is no memory for it. Any thread.
    static QImage filledPictureMemory(int width, int height, Colour fill, const std::function<bool()>& abandon);
    // Draws from now on in `picture` (from filledPictureMemory, filled with `filledWith`)
    // and takes its size: it is cleared here only when that is not the background, and the
    // background picture is drawn on it. Returns the picture drawn in before, so that the
    // caller lets go of it where that holds nobody up.
    QImage takeFilledPicture(QImage picture, Colour filledWith);

    // State.
    Colour backgroundColour() const;
    void setBackgroundColour(Colour colour);          // takes effect at the next clear()
    void setBackgroundPicture(const QImage& picture); // drawn unstretched at (0, 0) by clear()
    void clearBackgroundPicture();
    bool hasBackgroundPicture() const;
    const QImage& backgroundPicture() const { return backgroundPicture_; }
    int penType() const;
    void setPenType(int type); // out of range: solid
    int penWidth() const;
    void setPenWidth(int width); // 0 and 1 draw one pixel wide
    Colour penColour() const;
    void setPenColour(Colour colour);
    int brushType() const;
    void setBrushType(int type); // out of range: solid
    Colour brushColour() const;
    void setBrushColour(Colour colour);
    Colour textColour() const;
    void setTextColour(Colour colour);
    Colour textBackColour() const;
    void setTextBackColour(Colour colour);
    CanvasFont font() const;
    void setFont(const CanvasFont& font);
    int drawMode() const;
    void setDrawMode(int mode); // out of range: copy pen
    int drawingUnit() const;
    void setDrawingUnit(int unit); // out of range: pixels

    // Drawing. Coordinates are in the drawing unit (pixels for unit 0).
    void clear(); // background colour, then background picture
    void drawLine(int x1, int y1, int x2, int y2);
    void drawRectangle(int left, int top, int right, int bottom);
    void drawRoundedRectangle(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    void drawEllipse(int left, int top, int right, int bottom);
    void drawPolygon(const QList<QPoint>& points); // closed, outlined and filled
    // Text with its top-left corner at (x, y), in the font, text colour and text background
    // colour; each '\n' starts a line under the one before.
    void drawText(int x, int y, const QString& text);
    QSize textExtent(const QString& text) const; // pixels: the widest line by all lines
    // Pixels and copies are addressed in pixels whatever the drawing unit.
    void setPixel(int x, int y, Colour colour);
    Colour pixel(int x, int y) const; // outside the board: 0xFFFFFFFF
    // A picture stretched (nearest neighbour) into (x, y, width, height); with a transparent
    // colour, pixels of exactly that colour are left out. Pixels with alpha are blended
    // over the board. Draw mode does not apply.
    void drawPicture(const QImage& picture, int x, int y, int width, int height,
                     std::optional<Colour> transparent = std::nullopt);
    // Copies an area of another board (or of this one) to (dx, dy), unstretched.
    void copyFrom(const Canvas& source, int sx, int sy, int width, int height, int dx, int dy);
    void copyAll(const Canvas& source); // the whole source at (0, 0)

    const QImage& image() const; // RGB32, every pixel opaque

private:
    struct State;
    struct Coverage; // the pixels one shape's pen and brush cover, in a box of the board

    qint64 toPixels(int value) const;
    bool drawsShapes() const; // false when nothing a shape draws could change a pixel
    void paint(const Coverage& coverage);
    void drawBox(qint64 left, qint64 top, qint64 right, qint64 bottom, qint64 cornerWidth, qint64 cornerHeight);
    void blit(const QImage& picture, qint64 x, qint64 y, qint64 width, qint64 height,
              std::optional<Colour> transparent);

    QImage image_;
    QImage backgroundPicture_;
    Colour background_ = 0xFFFFFF;
    int penType_ = 1, penWidth_ = 0, brushType_ = 1, drawMode_ = kDrawModeCopyPen, unit_ = 0;
    Colour pen_ = 0, brush_ = 0xFFFFFF, text_ = 0, textBack_ = 0xFFFFFF;
    CanvasFont font_;
};
