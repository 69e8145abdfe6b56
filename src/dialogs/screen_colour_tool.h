// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-colour tool: reads colours off the screen and searches screen regions for
// colours, for changes, for pictures and for colour signatures. Each search takes one
// snapshot of the part of the screen it looks at and reads its pixels from there; a
// pixel off the screen reads as -1. Colours are 0x00BBGGRR integers.
//
// Regions are an origin, a width and a height; a width or height that is not given
// reaches the screen's right or bottom edge, and both ends are scanned (so the default
// region reaches one pixel beyond the screen). A step below 1 is 1. Scans go row by row
// from the top, left to right. (-1, -1) is "nothing found".
#pragma once

#include "platform/point_sets.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CaptureSource;

class ScreenColorTool {
public:
    // Makes the screen source when it is first needed (and again when a read fails).
    using SourceFactory = std::function<std::unique_ptr<CaptureSource>()>;

    // The screen of $DISPLAY.
    ScreenColorTool();
    explicit ScreenColorTool(SourceFactory factory);
    // A copy shares the screen source and the resumable search and change baseline.
    ScreenColorTool(const ScreenColorTool&) = default;
    ScreenColorTool& operator=(const ScreenColorTool&) = default;
    ~ScreenColorTool();

    // The pixel at (x, y), or under the pointer when no point is given; -1 off the screen.
    qint32 getPixelColor();
    qint32 getPixelColor(int x, int y);

    // The first pixel whose colour is one of the decimal colours of the comma-separated
    // list; with a reference point the whole region is scanned and the nearest (mode 0)
    // or farthest (any other mode) match wins, its distance written to `distance`.
    QPoint findAnyColor(const QString& colours, int step, QPoint origin, std::optional<int> width,
                        std::optional<int> height, std::optional<QPoint> reference, int mode, int& distance);
    // Appends every pixel similar to the base colour; with a minimum distance only those at
    // least that far from the similar pixel before them.
    void collectSimilarColorPoints(qint32 baseColour, int tolerance, int step, QPoint origin, std::optional<int> width,
                                   std::optional<int> height, std::optional<int> minimumDistance,
                                   QList<QPoint>& points);
    // One similar pixel per call: a colour starts a new search, no colour goes on after the
    // last pixel returned.
    QPoint findNextSimilarColor(std::optional<qint32> colour, int tolerance, int step, QPoint origin,
                                std::optional<int> width, std::optional<int> height,
                                std::optional<int> minimumDistance = std::nullopt);
    // The first scanned position where the picture lies on the screen: every pixel of its
    // first pictureWidth × pictureHeight pixels equal to the screen's, each colour channel
    // within `tolerance`. Bytes that are no picture find nothing.
    QPoint findPictureOnScreen(const QByteArray& picture, int pictureWidth, int pictureHeight, int tolerance, int step,
                               QPoint origin, std::optional<int> width, std::optional<int> height);
    // The first call (or the first after a renewal, or with another region or step) takes a
    // baseline and answers (-1, -1); later calls answer a pixel that changed since.
    QPoint detectRegionChange(QPoint origin, int width, int height, int step, std::optional<int> mode,
                              const QString& threshold, QPoint reference, bool renew);
    // Every pixel of the rectangle (edges included) of exactly this colour, in row order;
    // the list is emptied first. No list: nothing collected.
    void findExactColorPoints(const QRect& rect, qint32 colour, QList<QPoint>* points);

    // The colours of a count × rows grid from the point, x gap and y gap pixels between
    // samples, as decimal colours separated by blanks; the point ends rows × (y gap + 1)
    // lower.
    QString makeColorSignature(QPoint& point, int count, int xGap, int rows, int yGap);
    // The first place in the region (the whole screen when none) whose signature on the
    // same grid is one of the comma-separated list.
    QPoint findColorSignature(const QString& signatures, std::optional<QRect> region, int step, int count, int xGap,
                              int rows, int yGap);

    // A similar colour: trunc(|base − colour| ÷ base × 100) <= tolerance; with base 0
    // only 0 itself is similar.
    static bool similarColour(qint32 base, qint32 colour, int tolerance);
    // sqrt(dx² + dy²).
    static double pointDistance(qint64 x1, qint64 y1, qint64 x2, qint64 y2);

private:
    struct Shared;
    class Area;
    // The screen pixels of `rect` (clipped to the screen) in one snapshot.
    Area grab(const QRect& rect);
    QRect scanRect(QPoint origin, std::optional<int> width, std::optional<int> height, qint64& right, qint64& bottom);

    std::shared_ptr<Shared> shared_;
};
