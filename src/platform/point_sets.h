// SPDX-License-Identifier: GPL-3.0-or-later
// Plain operations on point lists, 0/1 matrices and key tables that the screen-colour
// tool offers: moving a point list to start at (1, 1), a point signature text, cutting a
// matrix into glyphs of columns, a "|key value|" table lookup and points to a matrix.
#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// A 0/1 matrix indexed [x][y], both from 1: x the column, y the row. Only 1 is ink.
class PointMatrix {
public:
    PointMatrix() = default;
    PointMatrix(int columns, int rows);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Outside the matrix: 0.
    int at(int x, int y) const;
    void set(int x, int y, int value);
    bool operator==(const PointMatrix&) const = default;

private:
    int columns_ = 0;
    int rows_ = 0;
    std::vector<int> cells_; // column after column
};

// Moves the points in place so that the list starts at (1, 1): the first point's row
// becomes row 1, and the smallest non-zero x among the first point's and the later
// points' becomes column 1 (later y values are not looked at; the rule expects points in
// top-to-bottom order). Returns the number of points.
int normalizePoints(QList<QPoint>& points);

// The decimal x of every (xInterval + 1)-th point and the decimal y of every
// (yInterval + 1)-th point, both from the first, written together (x before y for one
// point). Intervals below 0 count as 0.
QString makePointSignature(const QList<QPoint>& points, int xInterval, int yInterval);

// Cuts the matrix into runs of columns separated by empty columns (ink looked for in
// rows 1 .. rows only; all rows when not given or larger) and hands each run's ink, as a
// normalised point list in row order, to the callback. The callback answers 1 (the glyph
// is taken), 0 (taken only when the run is at least closingWidth wide, else the run keeps
// growing) or anything else (stop).
using GlyphCallback = std::function<int(const QList<QPoint>& glyph)>;
void splitGlyphColumns(const PointMatrix& matrix, std::optional<int> rows, int minimumWidth, int closingWidth,
                       const GlyphCallback& callback);

// The value of `key` in a table of "|key value" entries closed by a last "|"; empty when
// the key is missing, the value holds a blank or the entry is not closed.
QString lookupKeyValue(const QString& key, const QString& table);

// A matrix as large as the largest x and y of the points with 1 at every point; points
// with a coordinate below 1 are left out. With no point left, or one so far out that the
// matrix would exceed 64 Mi cells, the matrix stays as it was.
void pointsToMatrix(const QList<QPoint>& points, PointMatrix& matrix);
