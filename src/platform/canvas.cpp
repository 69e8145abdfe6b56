// SPDX-License-Identifier: GPL-3.0-or-later
// Shapes are drawn in two steps: their pen and brush pixels are marked in a coverage
// mask the size of the shape's box clipped to the board, then each marked pixel is
// combined once with the board by the draw mode. Pen pixels take precedence over brush
// pixels, so no pixel of one shape is combined twice (which XOR would undo).
//
// Pixel rules. Integer coordinates name pixels; a pixel's centre is at (x + 0.5, y + 0.5).
// - Areas (rectangle, rounded rectangle, ellipse) cover the pixels whose centres lie in
//   the shape fitted to the edges of the box L..R, T..B, so L..R-1 × T..B-1 for a rectangle.
//   A one-pixel pen draws the pixels of that area that have a side neighbour outside it.
// - Wider pens are stroked around a path through the outline pixels' centres (odd
//   widths) or their outer corners (even widths), covering the pixels whose centres lie
//   within width / 2 of the path, with round caps and joins. The inside-frame pen moves
//   the path inwards so the stroke ends at the box's edges.
// - One-pixel lines step along their longer axis and leave out their end pixel.
// - Polygons take their vertices as pixel centres, like lines, and fill inside them
//   (alternate rule) from each left edge up to but not including the right edge, and
//   from the top down to but not including the bottom; their outline is the closed
//   chain of one-pixel lines.
// - Dashed pens leave their gaps untouched; the brush fills only inside the outline.
#include "platform/canvas.h"

#include "platform/brush_patterns.h"
#include "platform/picture_limits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr quint8 kPenBit = 1;
constexpr quint8 kFillBit = 2;
constexpr int kDrawModeNop = 10;
constexpr int kPenNull = 0;
constexpr int kPenSolid = 1;
constexpr int kPenInsideFrame = 6;
constexpr int kBrushHollow = 0;
constexpr int kBrushSolid = 1;

// Pixels per drawing unit at 96 pixels an inch. Coordinates in every unit keep the
// board's top-left origin with y pointing down; pen widths stay in pixels.
constexpr double kUnitScale[kDrawingUnitCount] = {
    1.0,           // pixels
    96.0 / 254.0,  // 0.1 mm
    96.0 / 2540.0, // 0.01 mm
    96.0 / 100.0,  // 0.01 in
    96.0 / 1000.0, // 0.001 in
    96.0 / 1440.0, // 1/1440 in
};

// Longest text drawn or measured, in characters, and the largest font, in pixels: keeps
// text extents far inside the text engine's fixed-point range.
constexpr qsizetype kMaxTextLength = 8192;
constexpr int kMaxFontPixels = 1000;

// A half-open box of pixels: x0..x1-1 × y0..y1-1.
struct Area {
    qint64 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    Area operator&(const Area& o) const
    {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

// Columns whose centres lie in [a, b], limited to lo..hi; false when there are none.
bool centreColumns(double a, double b, qint64 lo, qint64 hi, qint64& c0, qint64& c1)
{
    double first = std::ceil(a - 0.5), last = std::floor(b - 0.5);
    if (!(first <= last))
        return false; // also NaN
    first = std::max(first, double(lo));
    last = std::min(last, double(hi));
    if (first > last)
        return false;
    c0 = qint64(first);
    c1 = qint64(last);
    return true;
}

// The run lengths of the styled pens (dash, dot, dash-dot, dash-dot-dot), on then off,
// counted in pixels along the outline.
bool dashOn(int penType, qint64 position)
{
    static constexpr int kRuns[4][6] = {{18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
    const int* runs = kRuns[penType - 2];
    int period = 0;
    for (int i = 0; i < 6; ++i)
        period += runs[i];
    qint64 at = position % period;
    if (at < 0)
        at += period;
    for (int i = 0; i < 6; ++i) {
        if (at < runs[i])
            return i % 2 == 0;
        at -= runs[i];
    }
    return false;
}

// A box with elliptic corners of radii rx, ry: a rectangle when both are 0, an ellipse
// when they are half the box.
struct RoundBox {
    double l, t, r, b, rx, ry;
};

// The part [a, z] of the horizontal line y = yc inside the box; false when it misses.
bool rowSpan(const RoundBox& box, double yc, double& a, double& z)
{
    if (!(yc >= box.t && yc <= box.b))
        return false;
    double dy = 0;
    if (yc < box.t + box.ry)
        dy = box.t + box.ry - yc;
    else if (yc > box.b - box.ry)
        dy = yc - (box.b - box.ry);
    double inset = 0;
    if (dy > 0 && box.ry > 0) {
        const double q = dy / box.ry;
        inset = box.rx * (1.0 - std::sqrt(std::max(0.0, 1.0 - q * q)));
    }
    a = box.l + inset;
    z = box.r - inset;
    return a <= z;
}

// lo ≤ coef·t + c ≤ hi solved for t; false when no t does.
bool linearRange(double coef, double c, double lo, double hi, double& t0, double& t1)
{
    if (std::abs(coef) < 1e-12) {
        if (c < lo || c > hi)
            return false;
        t0 = -std::numeric_limits<double>::infinity();
        t1 = std::numeric_limits<double>::infinity();
        return true;
    }
    t0 = (lo - c) / coef;
    t1 = (hi - c) / coef;
    if (t0 > t1)
        std::swap(t0, t1);
    return true;
}

// The part of the line y = yc within distance r of the segment A–B; false when it misses.
bool capsuleSpan(double ax, double ay, double bx, double by, double r, double yc, double& lo, double& hi)
{
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (const auto& [cx, cy] : {std::pair{ax, ay}, std::pair{bx, by}}) {
        const double d = yc - cy;
        if (std::abs(d) <= r) {
            const double h = std::sqrt(r * r - d * d);
            lo = std::min(lo, cx - h);
            hi = std::max(hi, cx + h);
        }
    }
    const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    if (len > 0) {
        const double ux = dx / len, uy = dy / len;
        // Along the segment: (x − ax)·ux + (yc − ay)·uy in [0, len];
        // across it: −(x − ax)·uy + (yc − ay)·ux in [−r, r].
        double s0, s1, q0, q1;
        if (linearRange(ux, (yc - ay) * uy, 0, len, s0, s1) && linearRange(-uy, (yc - ay) * ux, -r, r, q0, q1)) {
            const double t0 = std::max(s0, q0), t1 = std::min(s1, q1);
            if (t0 <= t1) {
                lo = std::min(lo, ax + t0);
                hi = std::max(hi, ax + t1);
            }
        }
    }
    return lo <= hi;
}

// Calls visit(x, y, step) for the pixels of the one-pixel line from (x1, y1) towards
// (x2, y2) that lie in the area; step counts from the start pixel, the end pixel is left out.
template <typename Visit>
void walkLine(qint64 x1, qint64 y1, qint64 x2, qint64 y2, const Area& area, Visit visit)
{
    const qint64 dx = x2 - x1, dy = y2 - y1;
    const qint64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const qint64 n = std::max(adx, ady);
    if (n == 0)
        return;
    const bool xMajor = adx >= ady;
    const qint64 major0 = xMajor ? x1 : y1, minor0 = xMajor ? y1 : x1;
    const qint64 majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const qint64 minorDelta = xMajor ? dy : dx;
    const qint64 minorStep = minorDelta < 0 ? -1 : 1, a = minorDelta < 0 ? -minorDelta : minorDelta;
    const qint64 lo = xMajor ? area.x0 : area.y0, hi = (xMajor ? area.x1 : area.y1) - 1;
    const qint64 minorLo = xMajor ? area.y0 : area.x0, minorHi = (xMajor ? area.y1 : area.x1) - 1;
    qint64 first = majorStep > 0 ? lo - major0 : major0 - hi;
    qint64 last = majorStep > 0 ? hi - major0 : major0 - lo;
    first = std::max<qint64>(first, 0);
    last = std::min(last, n - 1);
    if (first > last)
        return;
    // The minor offset of step k is floor((2·k·a + n) / (2·n)): the nearest pixel.
    const __int128 start = __int128(2) * first * a + n;
    qint64 offset = qint64(start / (2 * n)), rem = qint64(start % (2 * n));
    for (qint64 k = first; k <= last; ++k) {
        const qint64 major = major0 + majorStep * k, minor = minor0 + minorStep * offset;
        if (minor >= minorLo && minor <= minorHi)
            xMajor ? visit(major, minor, k) : visit(minor, major, k);
        else if (minorStep > 0 ? minor > minorHi : minor < minorLo)
            break;
        rem += 2 * a;
        if (rem >= 2 * n) {
            rem -= 2 * n;
            ++offset;
        }
    }
}

struct Point64 {
    qint64 x, y;
};

// Fills the polygon's inside (alternate rule) into the coverage's fill bits.
template <typename Coverage>
void markPolygonFill(Coverage& cov, const std::vector<Point64>& pts)
{
    struct Edge {
        qint64 firstRow, lastRow;
        double x, y, slope; // a point and dx/dy
    };
    std::vector<Edge> edges;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Point64 a = pts[i], b = pts[(i + 1) % pts.size()];
        if (a.y == b.y)
            continue;
        // Rows from the upper end point's, the lower end point's left out.
        const qint64 firstRow = std::max(std::min(a.y, b.y), cov.area.y0);
        const qint64 lastRow = std::min(std::max(a.y, b.y) - 1, cov.area.y1 - 1);
        if (firstRow > lastRow)
            continue;
        edges.push_back({firstRow, lastRow, double(a.x), double(a.y), double(b.x - a.x) / double(b.y - a.y)});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.firstRow < q.firstRow; });
    std::vector<const Edge*> active;
    std::vector<double> xs;
    size_t next = 0;
    for (qint64 y = cov.area.y0; y < cov.area.y1; ++y) {
        while (next < edges.size() && edges[next].firstRow <= y)
            active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return e->lastRow < y; });
        if (active.empty()) {
            if (next == edges.size())
                break;
            continue;
        }
        xs.clear();
        for (const Edge* e : active)
            xs.push_back(e->x + (double(y) - e->y) * e->slope);
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Columns from the left crossing up to, not including, the right one.
            const double first = std::max(std::ceil(xs[i]), double(cov.area.x0));
            const double last = std::min(std::ceil(xs[i + 1]) - 1, double(cov.area.x1 - 1));
            if (first <= last)
                cov.mark(y, qint64(first), qint64(last), kFillBit);
        }
    }
}

// RGB32 or ARGB32 (not premultiplied), the two formats blit reads.
QImage readable(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32)
        return picture;
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Largest board: the largest picture that is ever decoded.
QSize boardSize(int width, int height)
{
    const int w = std::clamp(width, 0, kMaxPictureSide);
    int h = std::clamp(height, 0, kMaxPictureSide);
    if (w > 0 && qint64(w) * h > kMaxPicturePixels)
        h = int(kMaxPicturePixels / w);
    return {w, h};
}

} // namespace

// The installed face for a font name: the Windows CJK faces and any face that is not
// installed go to an installed CJK face. 宋体 and 新宋体 give every half-width letter the
// same advance (the typing effect steps its letters by the width of one), so they go to
// the face of the same kind.
static QString installedFace(const QString& name)
{
    static const QStringList fixedPitchFaces = {QStringLiteral("宋体"), QStringLiteral("新宋体")};
    static const QStringList windowsFaces = {QStringLiteral("黑体"), QStringLiteral("楷体"), QStringLiteral("仿宋"),
                                             QStringLiteral("微软雅黑")};
    static const QStringList installed = QFontDatabase::families();
    if (fixedPitchFaces.contains(name))
        return QStringLiteral("WenQuanYi Micro Hei Mono");
    if (!name.isEmpty() && !windowsFaces.contains(name) && installed.contains(name, Qt::CaseInsensitive))
        return name;
    return QStringLiteral("WenQuanYi Micro Hei");
}

QFont toQFont(const CanvasFont& f)
{
    QFont font(installedFace(f.name));
    const double points = f.size > 0 ? double(f.size) : 9.0;
    font.setPixelSize(int(std::clamp(std::lround(points * 96.0 / 72.0), 1L, long(kMaxFontPixels))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeout);
    font.setStyleStrategy(QFont::NoAntialias);
    // Whole-pixel advances, so that a text is as wide as its letters measured one by one.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The mask of one shape: per pixel of the area, kPenBit and kFillBit.
struct Canvas::Coverage {
    Area area;
    qint64 stride = 0;
    quint8* bits = nullptr;

    explicit Coverage(const Area& a) : area(a), stride(a.x1 - a.x0)
    {
        // One buffer per thread, reused: a redraw marks hundreds of shapes.
        static thread_local std::vector<quint8> buffer;
        const size_t size = size_t(stride * (a.y1 - a.y0));
        if (buffer.size() < size)
            buffer.resize(size);
        std::fill_n(buffer.data(), size, quint8(0));
        bits = buffer.data();
    }
    quint8* row(qint64 y) const { return bits + (y - area.y0) * stride - area.x0; }
    void mark(qint64 y, qint64 c0, qint64 c1, quint8 bit)
    {
        if (y < area.y0 || y >= area.y1)
            return;
        c0 = std::max(c0, area.x0);
        c1 = std::min(c1, area.x1 - 1);
        quint8* r = row(y);
        for (qint64 x = c0; x <= c1; ++x)
            r[x] |= bit;
    }
    void markCentres(qint64 y, double a, double b, quint8 bit)
    {
        qint64 c0, c1;
        if (centreColumns(a, b, area.x0, area.x1 - 1, c0, c1))
            mark(y, c0, c1, bit);
    }
    void markCapsule(double ax, double ay, double bx, double by, double r)
    {
        const double top = std::max(std::floor(std::min(ay, by) - r), double(area.y0));
        const double bottom = std::min(std::ceil(std::max(ay, by) + r), double(area.y1 - 1));
        if (!(top <= bottom))
            return;
        for (qint64 y = qint64(top); y <= qint64(bottom); ++y) {
            double lo, hi;
            if (capsuleSpan(ax, ay, bx, by, r, double(y) + 0.5, lo, hi))
                markCentres(y, lo, hi, kPenBit);
        }
    }
    // A closed box outlined by a one-pixel pen (dashed for styled pen types) and filled inside.
    void markOutlined(const RoundBox& box, int penType, bool fill)
    {
        const auto columns = [&](qint64 y, qint64& c0, qint64& c1) {
            double a, z;
            return rowSpan(box, double(y) + 0.5, a, z) && centreColumns(a, z, area.x0 - 1, area.x1, c0, c1);
        };
        // Dash positions go round the outline clockwise from the top middle, counting pixels
        // as the outline's longer axis advances; (mx, my) is where the slope is 45°.
        const double cx = (box.l + box.r) / 2, cy = (box.t + box.b) / 2;
        const double hw = (box.r - box.l) / 2, hh = (box.b - box.t) / 2;
        const double corner = std::hypot(box.rx, box.ry);
        const double mx = hw - box.rx + (corner > 0 ? box.rx * box.rx / corner : 0);
        const double my = hh - box.ry + (corner > 0 ? box.ry * box.ry / corner : 0);
        const auto dashPosition = [&](qint64 x, qint64 y) {
            const double u = double(x) + 0.5 - cx, v = double(y) + 0.5 - cy;
            const double du = std::abs(u) - (hw - box.rx), dv = std::abs(v) - (hh - box.ry);
            // Where the outline runs more across than down, x counts; elsewhere y does.
            const bool across =
                du > 0 && dv > 0 ? du * box.ry * box.ry < dv * box.rx * box.rx : hh - std::abs(v) <= hw - std::abs(u);
            const double s = across ? std::min(std::abs(u), mx) : mx + std::max(my - std::abs(v), 0.0);
            const double q = mx + my;
            const double along = v < 0 ? (u >= 0 ? s : 4 * q - s) : (u >= 0 ? 2 * q - s : 2 * q + s);
            return qint64(std::llround(along));
        };
        const bool styled = penType >= 2 && penType <= 5;
        for (qint64 y = area.y0; y < area.y1; ++y) {
            qint64 s, e, as, ae, bs, be;
            if (!columns(y, s, e))
                continue;
            qint64 i0 = s + 1, i1 = e - 1; // inside: side neighbours in the area too
            if (columns(y - 1, as, ae) && columns(y + 1, bs, be)) {
                i0 = std::max({i0, as, bs});
                i1 = std::min({i1, ae, be});
            } else {
                i1 = i0 - 1;
            }
            if (fill && i0 <= i1)
                mark(y, i0, i1, kFillBit);
            const auto pen = [&](qint64 c0, qint64 c1) {
                if (!styled) {
                    mark(y, c0, c1, kPenBit);
                    return;
                }
                for (qint64 x = std::max(c0, area.x0); x <= std::min(c1, area.x1 - 1); ++x)
                    if (dashOn(penType, dashPosition(x, y)))
                        mark(y, x, x, kPenBit);
            };
            if (i0 > i1) {
                pen(s, e);
            } else {
                pen(s, i0 - 1);
                pen(i1 + 1, e);
            }
        }
    }
};

Canvas::Canvas(int width, int height)
{
    resize(width, height);
}

int Canvas::width() const
{
    return image_.width();
}
int Canvas::height() const
{
    return image_.height();
}
QSize Canvas::size() const
{
    return image_.size();
}

void Canvas::resize(int width, int height, QImage memory)
{
    const QSize s = boardSize(width, height);
    if (s.isEmpty())
        image_ = QImage();
    else if (memory.size() == s && memory.format() == QImage::Format_RGB32)
        image_ = std::move(memory);
    else
        image_ = QImage(s, QImage::Format_RGB32);
    clear();
}

QImage Canvas::pictureMemory(int width, int height)
{
    const QSize s = boardSize(width, height);
    if (s.isEmpty())
        return {};
    QImage memory(s, QImage::Format_RGB32);
    memory.fill(0); // every page touched here
    return memory;
}

QSize Canvas::sizeFor(int width, int height)
{
    return boardSize(width, height);
}

QImage Canvas::filledPictureMemory(int width, int height, Colour fill, const std::function<bool()>& abandon)
{
    const QSize s = boardSize(width, height);
    if (s.isEmpty() || (abandon && abandon()))
        return {};
    QImage memory(s, QImage::Format_RGB32);
    if (memory.isNull())
        return {};
    // Bands of about 4 MiB: a size asked for instead is not kept waiting long.
    const int band = std::max(1, int((qint64(4) << 20) / memory.bytesPerLine()));
    const QRgb colour = toQRgb(fill);
    for (int top = 0; top < s.height(); top += band) {
        if (abandon && abandon())
            return {};
        const int rows = std::min(band, s.height() - top);
        for (int y = top; y < top + rows; ++y) {
            auto* line = reinterpret_cast<QRgb*>(memory.scanLine(y));
            std::fill_n(line, s.width(), colour);
        }
    }
    return memory;
}

QImage Canvas::takeFilledPicture(QImage picture, Colour filledWith)
{
    QImage before = std::move(image_);
    image_ = std::move(picture);
    if (!image_.isNull() && image_.format() != QImage::Format_RGB32)
        image_ = image_.convertToFormat(QImage::Format_RGB32);
    if (toQRgb(filledWith) != toQRgb(background_))
        clear();
    else if (!image_.isNull() && !backgroundPicture_.isNull())
        blit(backgroundPicture_, 0, 0, backgroundPicture_.width(), backgroundPicture_.height(), std::nullopt);
    return before;
}

Colour Canvas::backgroundColour() const
{
    return background_;
}
void Canvas::setBackgroundColour(Colour colour)
{
    background_ = colour & 0xFFFFFF;
}
void Canvas::setBackgroundPicture(const QImage& picture)
{
    backgroundPicture_ = readable(picture);
}
void Canvas::clearBackgroundPicture()
{
    backgroundPicture_ = QImage();
}
bool Canvas::hasBackgroundPicture() const
{
    return !backgroundPicture_.isNull();
}
int Canvas::penType() const
{
    return penType_;
}
void Canvas::setPenType(int type)
{
    penType_ = type >= 0 && type < kPenTypeCount ? type : kPenSolid;
}
int Canvas::penWidth() const
{
    return penWidth_;
}
void Canvas::setPenWidth(int width)
{
    penWidth_ = width;
}
Colour Canvas::penColour() const
{
    return pen_;
}
void Canvas::setPenColour(Colour colour)
{
    pen_ = colour & 0xFFFFFF;
}
int Canvas::brushType() const
{
    return brushType_;
}
void Canvas::setBrushType(int type)
{
    brushType_ = type >= 0 && type < kBrushTypeCount ? type : kBrushSolid;
}
Colour Canvas::brushColour() const
{
    return brush_;
}
void Canvas::setBrushColour(Colour colour)
{
    brush_ = colour & 0xFFFFFF;
}
Colour Canvas::textColour() const
{
    return text_;
}
void Canvas::setTextColour(Colour colour)
{
    text_ = colour & 0xFFFFFF;
}
Colour Canvas::textBackColour() const
{
    return textBack_;
}
void Canvas::setTextBackColour(Colour colour)
{
    textBack_ = colour & 0xFFFFFF;
}
CanvasFont Canvas::font() const
{
    return font_;
}
void Canvas::setFont(const CanvasFont& font)
{
    font_ = font;
}
int Canvas::drawMode() const
{
    return drawMode_;
}
void Canvas::setDrawMode(int mode)
{
    drawMode_ = mode >= 0 && mode < kDrawModeCount ? mode : kDrawModeCopyPen;
}
int Canvas::drawingUnit() const
{
    return unit_;
}
void Canvas::setDrawingUnit(int unit)
{
    unit_ = unit >= 0 && unit < kDrawingUnitCount ? unit : 0;
}

qint64 Canvas::toPixels(int value) const
{
    if (unit_ == 0)
        return value;
    return qint64(std::llround(double(value) * kUnitScale[unit_]));
}

bool Canvas::drawsShapes() const
{
    return !image_.isNull() && drawMode_ != kDrawModeNop;
}

void Canvas::paint(const Coverage& cov)
{
    // Item i is the raster operation whose 4-bit truth table is i: bit 3 for pen and board
    // bits both set, bit 2 pen only, bit 1 board only, bit 0 neither.
    const auto all = [this](int bit) { return (drawMode_ >> bit) & 1 ? 0xFFFFFFFFu : 0u; };
    const quint32 both = all(3), penOnly = all(2), boardOnly = all(1), neither = all(0);
    const quint32 pen = toQRgb(pen_) | 0xFF000000u, brush = toQRgb(brush_) | 0xFF000000u;
    const BrushPattern* pattern = brushPattern(brushType_);
    const quint8 fillBit = brushType_ != kBrushHollow ? kFillBit : 0;
    const bool copy = drawMode_ == kDrawModeCopyPen;
    for (qint64 y = cov.area.y0; y < cov.area.y1; ++y) {
        const quint8* marks = cov.row(y);
        auto* line = reinterpret_cast<quint32*>(image_.scanLine(int(y)));
        const unsigned patternRow = pattern ? pattern->rows[size_t(y & 7)] : 0xFFu;
        for (qint64 x = cov.area.x0; x < cov.area.x1; ++x) {
            const quint8 m = marks[x];
            quint32 p;
            if (m & kPenBit)
                p = pen;
            else if ((m & fillBit) && ((patternRow >> (7 - (x & 7))) & 1))
                p = brush;
            else
                continue;
            if (copy) {
                line[x] = p;
                continue;
            }
            const quint32 d = line[x];
            line[x] = (p & d & both) | (p & ~d & penOnly) | (~p & d & boardOnly) | (~p & ~d & neither) | 0xFF000000u;
        }
    }
}

void Canvas::clear()
{
    if (image_.isNull())
        return;
    image_.fill(toQRgb(background_));
    if (!backgroundPicture_.isNull())
        blit(backgroundPicture_, 0, 0, backgroundPicture_.width(), backgroundPicture_.height(), std::nullopt);
}

void Canvas::drawLine(int x1, int y1, int x2, int y2)
{
    if (!drawsShapes() || penType_ == kPenNull)
        return;
    const qint64 ax = toPixels(x1), ay = toPixels(y1), bx = toPixels(x2), by = toPixels(y2);
    const int w = std::max(penWidth_, 1);
    const qint64 grow = w > 1 ? w / 2 + 2 : 0;
    const Area area =
        Area{std::min(ax, bx) - grow, std::min(ay, by) - grow, std::max(ax, bx) + 1 + grow, std::max(ay, by) + 1 + grow}
        & Area{0, 0, width(), height()};
    if (area.empty())
        return;
    Coverage cov(area);
    if (w > 1) {
        const double o = w % 2 ? 0.5 : 0.0;
        cov.markCapsule(double(ax) + o, double(ay) + o, double(bx) + o, double(by) + o, w / 2.0);
    } else {
        const bool styled = penType_ >= 2 && penType_ <= 5;
        walkLine(ax, ay, bx, by, area, [&](qint64 x, qint64 y, qint64 step) {
            if (!styled || dashOn(penType_, step))
                cov.mark(y, x, x, kPenBit);
        });
    }
    paint(cov);
}

void Canvas::drawRectangle(int left, int top, int right, int bottom)
{
    drawBox(toPixels(left), toPixels(top), toPixels(right), toPixels(bottom), 0, 0);
}

void Canvas::drawRoundedRectangle(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    drawBox(toPixels(left), toPixels(top), toPixels(right), toPixels(bottom), std::abs(toPixels(cornerWidth)),
            std::abs(toPixels(cornerHeight)));
}

void Canvas::drawEllipse(int left, int top, int right, int bottom)
{
    const qint64 l = toPixels(left), t = toPixels(top), r = toPixels(right), b = toPixels(bottom);
    drawBox(l, t, r, b, std::abs(r - l), std::abs(b - t));
}

void Canvas::drawBox(qint64 l, qint64 t, qint64 r, qint64 b, qint64 cornerWidth, qint64 cornerHeight)
{
    if (!drawsShapes())
        return;
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    const bool pen = penType_ != kPenNull, fill = brushType_ != kBrushHollow;
    if (l == r || t == b || (!pen && !fill))
        return;
    const int w = std::max(penWidth_, 1);
    const bool wide = pen && w > 1;
    const bool insideFrame = wide && penType_ == kPenInsideFrame;
    const qint64 grow = wide && !insideFrame ? w / 2 + 2 : 0;
    const Area area = Area{l - grow, t - grow, r + grow, b + grow} & Area{0, 0, width(), height()};
    if (area.empty())
        return;
    Coverage cov(area);
    const double rx = double(std::min(cornerWidth, r - l)) / 2, ry = double(std::min(cornerHeight, b - t)) / 2;
    const double dl = double(l), dt = double(t), dr = double(r), db = double(b);

    if (!wide) {
        const RoundBox box{dl, dt, dr, db, rx, ry};
        if (pen) {
            cov.markOutlined(box, penType_, fill);
        } else {
            for (qint64 y = area.y0; y < area.y1; ++y) {
                double a, z;
                if (rowSpan(box, double(y) + 0.5, a, z))
                    cov.markCentres(y, a, z, kFillBit);
            }
        }
        paint(cov);
        return;
    }

    // The stroke's path, its outer edge and its inner edge.
    const double inset = insideFrame ? w / 2.0 : (w % 2 ? 0.5 : 0.0);
    double pl = dl + inset, pr = dr - inset, pt = dt + inset, pb = db - inset;
    if (pl > pr)
        pl = pr = (dl + dr) / 2;
    if (pt > pb)
        pt = pb = (dt + db) / 2;
    const double prx = std::clamp(rx - inset, 0.0, (pr - pl) / 2), pry = std::clamp(ry - inset, 0.0, (pb - pt) / 2);
    const double half = w / 2.0;
    const RoundBox path{pl, pt, pr, pb, prx, pry};
    const RoundBox outer{pl - half, pt - half, pr + half, pb + half, prx + half, pry + half};
    RoundBox inner{pl + half, pt + half, pr - half, pb - half, 0, 0};
    const bool hasInner = inner.l <= inner.r && inner.t <= inner.b;
    if (hasInner) {
        inner.rx = std::clamp(prx - half, 0.0, (inner.r - inner.l) / 2);
        inner.ry = std::clamp(pry - half, 0.0, (inner.b - inner.t) / 2);
    }

    for (qint64 y = area.y0; y < area.y1; ++y) {
        const double yc = double(y) + 0.5;
        double a, z;
        if (fill && rowSpan(path, yc, a, z))
            cov.markCentres(y, a, z, kFillBit);
        qint64 o0, o1, i0, i1;
        if (!rowSpan(outer, yc, a, z) || !centreColumns(a, z, area.x0, area.x1 - 1, o0, o1))
            continue;
        if (hasInner && rowSpan(inner, yc, a, z) && centreColumns(a, z, area.x0, area.x1 - 1, i0, i1)) {
            cov.mark(y, o0, i0 - 1, kPenBit);
            cov.mark(y, i1 + 1, o1, kPenBit);
        } else {
            cov.mark(y, o0, o1, kPenBit);
        }
    }
    paint(cov);
}

void Canvas::drawPolygon(const QList<QPoint>& points)
{
    const bool pen = penType_ != kPenNull, fill = brushType_ != kBrushHollow;
    if (!drawsShapes() || points.size() < 2 || (!pen && !fill))
        return;
    std::vector<Point64> pts;
    pts.reserve(size_t(points.size()));
    qint64 x0 = std::numeric_limits<qint64>::max(), y0 = x0, x1 = std::numeric_limits<qint64>::min(), y1 = x1;
    for (const QPoint& p : points) {
        const Point64 q{toPixels(p.x()), toPixels(p.y())};
        pts.push_back(q);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    const int w = std::max(penWidth_, 1);
    const bool wide = pen && w > 1;
    const qint64 grow = wide ? w / 2 + 2 : 0;
    const Area area = Area{x0 - grow, y0 - grow, x1 + 1 + grow, y1 + 1 + grow} & Area{0, 0, width(), height()};
    if (area.empty())
        return;
    Coverage cov(area);
    if (fill && pts.size() >= 3)
        markPolygonFill(cov, pts);
    if (pen) {
        const bool styled = !wide && penType_ >= 2 && penType_ <= 5;
        const double o = w % 2 ? 0.5 : 0.0;
        qint64 travelled = 0; // dashes run on round the corners
        for (size_t i = 0; i < pts.size(); ++i) {
            const Point64 a = pts[i], b = pts[(i + 1) % pts.size()];
            if (wide) {
                cov.markCapsule(double(a.x) + o, double(a.y) + o, double(b.x) + o, double(b.y) + o, w / 2.0);
                continue;
            }
            walkLine(a.x, a.y, b.x, b.y, area, [&](qint64 x, qint64 y, qint64 step) {
                if (!styled || dashOn(penType_, travelled + step))
                    cov.mark(y, x, x, kPenBit);
            });
            travelled += std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        }
    }
    paint(cov);
}

void Canvas::drawText(int x, int y, const QString& text)
{
    if (image_.isNull() || text.isEmpty())
        return;
    const QFont font = toQFont(font_);
    const QFontMetrics metrics(font);
    const QSize extent = textExtent(text);
    const qint64 px = toPixels(x), py = toPixels(y);
    if ((Area{px, py, px + extent.width(), py + extent.height()} & Area{0, 0, width(), height()}).empty())
        return;
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(QColor(toQRgb(text_)));
    painter.setFont(font);
    // Each line under the one before, its own width filled with the text background.
    const int h = metrics.height();
    qint64 top = py;
    for (const QStringView line : QStringView(text).left(kMaxTextLength).split(u'\n')) {
        if (top >= height())
            break;
        if (top + h > 0) {
            const int w = metrics.horizontalAdvance(line.toString());
            painter.fillRect(QRect(int(px), int(top), w, h), QColor(toQRgb(textBack_)));
            painter.drawText(QPoint(int(px), int(top) + metrics.ascent()), line.toString());
        }
        top += h;
    }
}

QSize Canvas::textExtent(const QString& text) const
{
    // Lines are broken at '\n': the widest line by all of them.
    const QFontMetrics metrics(toQFont(font_));
    int widest = 0;
    qint64 lines = 0;
    for (const QStringView line : QStringView(text).left(kMaxTextLength).split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
        ++lines;
    }
    return {widest, int(std::min<qint64>(lines * metrics.height(), std::numeric_limits<int>::max()))};
}

void Canvas::setPixel(int x, int y, Colour colour)
{
    if (x >= 0 && y >= 0 && x < width() && y < height())
        reinterpret_cast<quint32*>(image_.scanLine(y))[x] = toQRgb(colour);
}

Colour Canvas::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return 0xFFFFFFFF;
    return fromQRgb(reinterpret_cast<const quint32*>(image_.constScanLine(y))[x]);
}

void Canvas::drawPicture(const QImage& picture, int x, int y, int width, int height, std::optional<Colour> transparent)
{
    blit(picture, toPixels(x), toPixels(y), toPixels(width), toPixels(height), transparent);
}

void Canvas::blit(const QImage& picture, qint64 x, qint64 y, qint64 w, qint64 h, std::optional<Colour> transparent)
{
    if (image_.isNull() || picture.isNull() || w <= 0 || h <= 0)
        return;
    const Area area = Area{x, y, x + w, y + h} & Area{0, 0, width(), height()};
    if (area.empty())
        return;
    const QImage source = readable(picture);
    const qint64 sw = source.width(), sh = source.height();
    const bool alpha = source.format() == QImage::Format_ARGB32;
    const quint32 key = transparent ? (toQRgb(*transparent) & 0xFFFFFF) : 0;
    // Nearest neighbour: target pixel i samples the source pixel under its centre.
    std::vector<qint64> columns(size_t(area.x1 - area.x0));
    for (qint64 tx = area.x0; tx < area.x1; ++tx)
        columns[size_t(tx - area.x0)] = std::min(sw - 1, (2 * (tx - x) + 1) * sw / (2 * w));
    for (qint64 ty = area.y0; ty < area.y1; ++ty) {
        const qint64 sy = std::min(sh - 1, (2 * (ty - y) + 1) * sh / (2 * h));
        const auto* from = reinterpret_cast<const quint32*>(source.constScanLine(int(sy)));
        auto* to = reinterpret_cast<quint32*>(image_.scanLine(int(ty)));
        for (qint64 tx = area.x0; tx < area.x1; ++tx) {
            const quint32 s = from[columns[size_t(tx - area.x0)]];
            if (transparent && (s & 0xFFFFFF) == key)
                continue;
            to[tx] = alpha ? blendOver(s, to[tx]) : (s | 0xFF000000u);
        }
    }
}

void Canvas::copyFrom(const Canvas& source, int sx, int sy, int width, int height, int dx, int dy)
{
    if (image_.isNull() || source.image_.isNull() || width <= 0 || height <= 0)
        return;
    // Clip the source rectangle to the source, then the moved rectangle to this board.
    Area from = Area{sx, sy, qint64(sx) + width, qint64(sy) + height} & Area{0, 0, source.width(), source.height()};
    const qint64 shiftX = qint64(dx) - sx, shiftY = qint64(dy) - sy;
    const Area to = Area{from.x0 + shiftX, from.y0 + shiftY, from.x1 + shiftX, from.y1 + shiftY}
                    & Area{0, 0, this->width(), this->height()};
    if (to.empty())
        return;
    from = {to.x0 - shiftX, to.y0 - shiftY, to.x1 - shiftX, to.y1 - shiftY};
    const QImage copy = &source == this
                            ? image_.copy(int(from.x0), int(from.y0), int(from.x1 - from.x0), int(from.y1 - from.y0))
                            : QImage();
    const QImage& src = copy.isNull() ? source.image_ : copy;
    const qint64 ox = copy.isNull() ? from.x0 : 0, oy = copy.isNull() ? from.y0 : 0;
    const size_t bytes = size_t(to.x1 - to.x0) * 4;
    for (qint64 y = 0; y < to.y1 - to.y0; ++y)
        std::memcpy(image_.scanLine(int(to.y0 + y)) + to.x0 * 4, src.constScanLine(int(oy + y)) + ox * 4, bytes);
}

void Canvas::copyAll(const Canvas& source)
{
    copyFrom(source, 0, 0, source.width(), source.height(), 0, 0);
}

const QImage& Canvas::image() const
{
    return image_;
}
