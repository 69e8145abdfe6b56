// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/point_sets.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// Largest matrix pointsToMatrix makes; points farther out leave the matrix as it was.
constexpr qint64 kMaxMatrixCells = qint64(64) * 1024 * 1024;

int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

PointMatrix::PointMatrix(int columns, int rows)
    : columns_(std::max(columns, 0)), rows_(std::max(rows, 0)), cells_(size_t(columns_) * size_t(rows_), 0)
{
}

int PointMatrix::at(int x, int y) const
{
    if (x < 1 || y < 1 || x > columns_ || y > rows_)
        return 0;
    return cells_[size_t(x - 1) * size_t(rows_) + size_t(y - 1)];
}

void PointMatrix::set(int x, int y, int value)
{
    if (x < 1 || y < 1 || x > columns_ || y > rows_)
        return;
    cells_[size_t(x - 1) * size_t(rows_) + size_t(y - 1)] = value;
}

int normalizePoints(QList<QPoint>& points)
{
    if (points.isEmpty())
        return 0;
    int minX = points.first().x();
    const int minY = points.first().y();
    for (qsizetype i = 1; i < points.size(); ++i) {
        const int x = points[i].x();
        if (x < minX && x != 0)
            minX = x;
    }
    for (QPoint& p : points)
        p = QPoint(clampToInt(qint64(p.x()) - minX + 1), clampToInt(qint64(p.y()) - minY + 1));
    return int(points.size());
}

QString makePointSignature(const QList<QPoint>& points, int xInterval, int yInterval)
{
    const qint64 xEvery = qint64(std::max(xInterval, 0)) + 1;
    const qint64 yEvery = qint64(std::max(yInterval, 0)) + 1;
    QString text;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i % xEvery == 0)
            text += QString::number(points[i].x());
        if (i % yEvery == 0)
            text += QString::number(points[i].y());
    }
    return text;
}

void splitGlyphColumns(const PointMatrix& matrix, std::optional<int> rows, int minimumWidth, int closingWidth,
                       const GlyphCallback& callback)
{
    const int n = matrix.columns();
    const int m = matrix.rows();
    const int examined = !rows || *rows > m ? m : *rows;
    int start = 1;
    bool inGap = false;
    for (int column = 1; column <= n; ++column) {
        int l = column;
        int zeros = 0;
        while (zeros < examined && matrix.at(l, zeros + 1) == 0)
            ++zeros;
        if (l == n) {
            // A virtual empty column after the matrix closes the last run.
            l = n + 1;
            inGap = false;
            zeros = examined;
        }
        if (zeros < examined) {
            inGap = false;
            continue;
        }
        if (inGap)
            continue;
        const qint64 width = qint64(l) - start - 1;
        if (width < minimumWidth)
            continue;
        QList<QPoint> glyph;
        for (int j = 1; j <= m; ++j)
            for (int k = start; k < l; ++k)
                if (matrix.at(k, j) == 1)
                    glyph.append(QPoint(k, j));
        if (glyph.isEmpty())
            continue;
        normalizePoints(glyph);
        const int answer = callback ? callback(glyph) : 2;
        if (answer == 1 || (answer == 0 && width >= closingWidth)) {
            inGap = true;
            start = l;
        } else if (answer != 0) {
            return;
        }
    }
}

QString lookupKeyValue(const QString& key, const QString& table)
{
    const qsizetype p = table.indexOf(QLatin1Char('|') + key + QLatin1Char(' '));
    if (p < 0)
        return {};
    const qsizetype q = table.indexOf(QLatin1Char('|'), p + 2);
    if (q < 0)
        return {};
    const QStringList pieces = table.mid(p, q - p).split(QLatin1Char(' '));
    return pieces.size() == 2 ? pieces[1] : QString();
}

void pointsToMatrix(const QList<QPoint>& points, PointMatrix& matrix)
{
    int maxX = 0;
    int maxY = 0;
    for (const QPoint& p : points)
        if (p.x() >= 1 && p.y() >= 1) {
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
    if (maxX < 1 || maxY < 1 || qint64(maxX) * maxY > kMaxMatrixCells)
        return;
    PointMatrix made(maxX, maxY);
    for (const QPoint& p : points)
        made.set(p.x(), p.y(), 1);
    matrix = made;
}
