// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/screen_colour_tool.h"

#include "codec/picture.h"
#include "platform/canvas.h"
#include "platform/log.h"
#include "platform/text_number.h"
#include "platform/x11_screen.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace {

constexpr double kMargin = 0.0000001;

int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 stepOf(int step)
{
    return step < 1 ? 1 : step;
}

// A rectangle from (left, top) to (right, bottom), both included, within the int range;
// empty when right < left or bottom < top.
QRect spanRect(qint64 left, qint64 top, qint64 right, qint64 bottom)
{
    if (right < left || bottom < top)
        return {};
    return QRect(QPoint(clampToInt(left), clampToInt(top)), QPoint(clampToInt(right), clampToInt(bottom)));
}

struct Sample {
    qint32 colour;
    int x;
    int y;
};

// The decimal numbers of a text, separated by `separator`, as the program writes them;
// nothing when a piece is written any other way (such a text never equals one made here).
std::optional<std::vector<qint64>> canonicalNumbers(const QString& text, QChar separator)
{
    std::vector<qint64> out;
    for (const QString& piece : text.split(separator)) {
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok);
        if (!ok || QString::number(value) != piece)
            return std::nullopt;
        out.push_back(value);
    }
    return out;
}

} // namespace

// The pixels of one snapshot and where it lies on the screen; -1 everywhere else.
class ScreenColorTool::Area {
public:
    Area() = default;
    Area(QImage image, QPoint at) : image_(std::move(image)), at_(at) {}

    QRect rect() const { return image_.isNull() ? QRect() : QRect(at_, image_.size()); }
    const QImage& image() const { return image_; }
    qint32 colour(qint64 x, qint64 y) const
    {
        const qint64 lx = x - at_.x();
        const qint64 ly = y - at_.y();
        if (image_.isNull() || lx < 0 || ly < 0 || lx >= image_.width() || ly >= image_.height())
            return -1;
        return qint32(fromQRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(int(ly)))[lx]));
    }

private:
    QImage image_;
    QPoint at_;
};

struct ScreenColorTool::Shared {
    SourceFactory factory;
    std::unique_ptr<CaptureSource> source;

    // findNextSimilarColor's resumable search.
    qint64 resumeX = 0;
    qint64 resumeY = 0;
    qint32 searchColour = 0;
    bool hasHit = false;
    QPoint lastHit;

    // detectRegionChange's baseline and the region and step it was taken on.
    bool baselineTaken = false;
    std::vector<Sample> baseline;
    std::vector<Sample> current;
    std::tuple<QPoint, int, int, qint64> baselineRegion;

    CaptureSource& screen()
    {
        if (!source)
            renew();
        return *source;
    }
    void renew()
    {
        source = factory ? factory() : nullptr;
        if (!source)
            source = std::make_unique<NullCaptureSource>();
    }
};

ScreenColorTool::ScreenColorTool() : ScreenColorTool(SourceFactory(createScreenCaptureSource)) {}

ScreenColorTool::ScreenColorTool(SourceFactory factory) : shared_(std::make_shared<Shared>())
{
    shared_->factory = std::move(factory);
}

ScreenColorTool::~ScreenColorTool() = default;

ScreenColorTool::Area ScreenColorTool::grab(const QRect& rect)
{
    if (rect.isEmpty())
        return {};
    // A failed read takes a new connection to the screen and reads once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        CaptureSource& source = shared_->screen();
        const QSize size = source.screenSize();
        if (!size.isEmpty()) {
            const QRect area = rect.intersected(QRect(QPoint(0, 0), size));
            if (area.isEmpty())
                return {};
            QImage image = source.grabRect(area);
            if (!image.isNull() && image.size() == area.size())
                return Area(std::move(image), area.topLeft());
        }
        if (attempt == 0)
            shared_->renew();
    }
    qCWarning(lcX11) << "the screen could not be read: every pixel of" << rect << "reads as -1";
    return {};
}

QRect ScreenColorTool::scanRect(QPoint origin, std::optional<int> width, std::optional<int> height, qint64& right,
                                qint64& bottom)
{
    QSize screen;
    if (!width || !height)
        screen = shared_->screen().screenSize();
    right = qint64(origin.x()) + (width ? *width : qint64(screen.width()) - origin.x());
    bottom = qint64(origin.y()) + (height ? *height : qint64(screen.height()) - origin.y());
    return spanRect(origin.x(), origin.y(), right, bottom);
}

bool ScreenColorTool::similarColour(qint32 base, qint32 colour, int tolerance)
{
    if (base == 0)
        return colour == 0;
    const double difference = std::trunc(double(std::llabs(qint64(base) - colour)) / double(base) * 100.0);
    return difference <= tolerance;
}

double ScreenColorTool::pointDistance(qint64 x1, qint64 y1, qint64 x2, qint64 y2)
{
    const double dx = double(std::llabs(x1 - x2));
    const double dy = double(std::llabs(y1 - y2));
    return std::sqrt(dx * dx + dy * dy);
}

qint32 ScreenColorTool::getPixelColor()
{
    const std::optional<QPoint> pointer = shared_->screen().pointerPosition();
    if (!pointer) {
        qCWarning(lcX11) << "the pointer could not be found: its colour reads as -1";
        return -1;
    }
    return getPixelColor(pointer->x(), pointer->y());
}

qint32 ScreenColorTool::getPixelColor(int x, int y)
{
    return grab(QRect(x, y, 1, 1)).colour(x, y);
}

QPoint ScreenColorTool::findAnyColor(const QString& colours, int step, QPoint origin, std::optional<int> width,
                                     std::optional<int> height, std::optional<QPoint> reference, int mode,
                                     int& distance)
{
    QSet<qint64> wanted;
    for (const QString& piece : colours.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok);
        if (ok && QString::number(value) == piece)
            wanted.insert(value);
    }
    qint64 right = 0;
    qint64 bottom = 0;
    const Area area = grab(scanRect(origin, width, height, right, bottom));
    const qint64 s = stepOf(step);
    bool any = false;
    std::optional<QPoint> best;
    qint64 bestDistance = 0;
    for (qint64 y = origin.y(); y <= bottom; y += s)
        for (qint64 x = origin.x(); x <= right; x += s) {
            if (!wanted.contains(area.colour(x, y)))
                continue;
            const QPoint at(clampToInt(x), clampToInt(y));
            if (!reference)
                return at;
            const auto d = qint64(std::trunc(pointDistance(reference->x(), reference->y(), x, y)));
            const bool better = mode == 0 ? (!any || d < bestDistance) : d > bestDistance;
            any = true;
            if (better) {
                best = at;
                bestDistance = d;
                distance = clampToInt(d);
            }
        }
    if (!any)
        return {-1, -1};
    return best.value_or(QPoint(0, 0));
}

void ScreenColorTool::collectSimilarColorPoints(qint32 baseColour, int tolerance, int step, QPoint origin,
                                                std::optional<int> width, std::optional<int> height,
                                                std::optional<int> minimumDistance, QList<QPoint>& points)
{
    qint64 right = 0;
    qint64 bottom = 0;
    const Area area = grab(scanRect(origin, width, height, right, bottom));
    const qint64 s = stepOf(step);
    QPoint previous(0, 0);
    for (qint64 y = origin.y(); y <= bottom; y += s)
        for (qint64 x = origin.x(); x <= right; x += s) {
            if (!similarColour(baseColour, area.colour(x, y), tolerance))
                continue;
            const QPoint at(clampToInt(x), clampToInt(y));
            if (!minimumDistance || std::trunc(pointDistance(previous.x(), previous.y(), x, y)) >= *minimumDistance)
                points.append(at);
            previous = at;
        }
}

QPoint ScreenColorTool::findNextSimilarColor(std::optional<qint32> colour, int tolerance, int step, QPoint origin,
                                             std::optional<int> width, std::optional<int> height,
                                             std::optional<int> minimumDistance)
{
    Shared& st = *shared_;
    if (colour) {
        st.resumeX = origin.x();
        st.resumeY = origin.y();
        st.searchColour = *colour;
        st.hasHit = false;
    }
    qint64 right = 0;
    qint64 bottom = 0;
    const QRect region = scanRect(origin, width, height, right, bottom);
    const Area area = grab(region.united(spanRect(st.resumeX, st.resumeY, right, bottom)));
    const qint64 s = stepOf(step);
    for (qint64 y = st.resumeY; y <= bottom; y += s) {
        for (qint64 x = y == st.resumeY ? st.resumeX : origin.x(); x <= right; x += s) {
            if (!similarColour(st.searchColour, area.colour(x, y), tolerance))
                continue;
            const QPoint at(clampToInt(x), clampToInt(y));
            if (minimumDistance) {
                if (!st.hasHit) {
                    // The next call meets this pixel again and passes it by distance.
                    st.lastHit = at;
                    st.hasHit = true;
                    return at;
                }
                if (std::trunc(pointDistance(st.lastHit.x(), st.lastHit.y(), x, y)) < *minimumDistance)
                    continue;
                st.lastHit = at;
            }
            st.resumeX = x + 1;
            st.resumeY = y;
            return at;
        }
        st.resumeX = origin.x();
    }
    return {-1, -1};
}

QPoint ScreenColorTool::findPictureOnScreen(const QByteArray& picture, int pictureWidth, int pictureHeight,
                                            int tolerance, int step, QPoint origin, std::optional<int> width,
                                            std::optional<int> height)
{
    const std::optional<QImage> decoded = decodePicture(picture);
    if (!decoded) {
        qCWarning(lcX11) << "the picture to search for could not be read: nothing found";
        return {-1, -1};
    }
    const int pw = std::min(pictureWidth, decoded->width());
    const int ph = std::min(pictureHeight, decoded->height());
    if (pw < 1 || ph < 1)
        return {-1, -1};
    const QImage wanted = decoded->convertToFormat(QImage::Format_RGB32);

    qint64 right = 0;
    qint64 bottom = 0;
    const QRect positions = scanRect(origin, width, height, right, bottom);
    if (positions.isEmpty())
        return {-1, -1};
    const Area area = grab(spanRect(origin.x(), origin.y(), right + pw - 1, bottom + ph - 1));
    const QRect onScreen = area.rect();
    if (onScreen.isEmpty())
        return {-1, -1};

    // Only places where the whole picture lies on the screen can match: off the screen
    // every pixel reads -1, which no picture pixel is.
    const QImage& screen = area.image();
    const int tol = std::max(tolerance, 0);
    const auto same = [tol](quint32 a, quint32 b) {
        if (tol == 0)
            return ((a ^ b) & 0x00FFFFFFu) == 0;
        return std::abs(int(qRed(a)) - int(qRed(b))) <= tol && std::abs(int(qGreen(a)) - int(qGreen(b))) <= tol
               && std::abs(int(qBlue(a)) - int(qBlue(b))) <= tol;
    };
    const quint32 first = reinterpret_cast<const quint32*>(wanted.constScanLine(0))[0];
    // A second pixel tried before the rest: the first one of another colour than the
    // top-left, so that a picture with a plain top-left part is turned away at once from
    // a plain screen.
    QPoint anchor(0, 0);
    for (int py = 0; py < ph && anchor.isNull(); ++py)
        for (int px = 0; px < pw; ++px)
            if (!same(reinterpret_cast<const quint32*>(wanted.constScanLine(py))[px], first)) {
                anchor = QPoint(px, py);
                break;
            }
    const quint32 anchorColour = reinterpret_cast<const quint32*>(wanted.constScanLine(anchor.y()))[anchor.x()];
    const quint32 lastColour = reinterpret_cast<const quint32*>(wanted.constScanLine(ph - 1))[pw - 1];
    const qint64 s = stepOf(step);
    const qint64 lastTop = qint64(onScreen.bottom()) - ph + 1;
    const qint64 lastLeft = qint64(onScreen.right()) - pw + 1;
    for (qint64 y = origin.y(); y <= bottom; y += s) {
        if (y < onScreen.top() || y > lastTop)
            continue;
        const auto* row = reinterpret_cast<const quint32*>(screen.constScanLine(int(y - onScreen.top())));
        for (qint64 x = origin.x(); x <= right; x += s) {
            if (x < onScreen.left() || x > lastLeft)
                continue;
            const qint64 lx = x - onScreen.left();
            if (!same(row[lx], first))
                continue;
            const auto* anchorRow =
                reinterpret_cast<const quint32*>(screen.constScanLine(int(y - onScreen.top() + anchor.y())));
            if (!same(anchorRow[lx + anchor.x()], anchorColour))
                continue;
            // And the far corner: a repeating screen matches a picture's top rows at many
            // places, its last pixel far fewer.
            const auto* lastRow =
                reinterpret_cast<const quint32*>(screen.constScanLine(int(y - onScreen.top() + ph - 1)));
            if (!same(lastRow[lx + pw - 1], lastColour))
                continue;
            bool match = true;
            for (int py = 0; py < ph && match; ++py) {
                const auto* screenRow =
                    reinterpret_cast<const quint32*>(screen.constScanLine(int(y - onScreen.top() + py))) + lx;
                const auto* pictureRow = reinterpret_cast<const quint32*>(wanted.constScanLine(py));
                for (int px = 0; px < pw; ++px)
                    if (!same(screenRow[px], pictureRow[px])) {
                        match = false;
                        break;
                    }
            }
            if (match)
                return {clampToInt(x), clampToInt(y)};
        }
    }
    return {-1, -1};
}

QPoint ScreenColorTool::detectRegionChange(QPoint origin, int width, int height, int step, std::optional<int> mode,
                                           const QString& threshold, QPoint reference, bool renew)
{
    Shared& st = *shared_;
    const qint64 s = stepOf(step);
    qint64 right = 0;
    qint64 bottom = 0;
    const Area area = grab(scanRect(origin, width, height, right, bottom));
    const auto sampleAll = [&](std::vector<Sample>& out) {
        out.clear();
        for (qint64 y = origin.y(); y <= bottom; y += s)
            for (qint64 x = origin.x(); x <= right; x += s)
                out.push_back({area.colour(x, y), clampToInt(x), clampToInt(y)});
    };

    const auto region = std::make_tuple(origin, width, height, s);
    if (!st.baselineTaken || region != st.baselineRegion) {
        // A region or step other than the baseline's starts again from a new baseline.
        sampleAll(st.baseline);
        st.baselineTaken = true;
        st.baselineRegion = region;
        return {-1, -1};
    }
    if (renew)
        st.baselineTaken = false;
    const auto differs = [&st](size_t i, const Sample& sample) {
        return i >= st.baseline.size() || st.baseline[i].colour != sample.colour;
    };

    std::optional<Sample> result;
    if (!mode) {
        st.current.clear();
        for (qint64 y = origin.y(); y <= bottom; y += s)
            for (qint64 x = origin.x(); x <= right; x += s) {
                const Sample sample{area.colour(x, y), clampToInt(x), clampToInt(y)};
                st.current.push_back(sample);
                if (!differs(st.current.size() - 1, sample))
                    continue;
                result = sample;
                if (renew)
                    return {sample.x, sample.y};
            }
    } else {
        sampleAll(st.current);
        const double limit = textToReal(threshold);
        const QStringList range = threshold.split(QLatin1Char('-'));
        const bool hasRange = range.size() == 2;
        const double low = hasRange ? textToReal(range[0]) : 0;
        const double high = hasRange ? textToReal(range[1]) : 0;
        qint64 best = 0;
        for (size_t i = 0; i < st.current.size(); ++i) {
            const Sample& sample = st.current[i];
            if (!differs(i, sample))
                continue;
            const auto d = qint64(std::trunc(pointDistance(reference.x(), reference.y(), sample.x, sample.y)));
            bool atOnce = false;
            switch (*mode) {
            case 0:
                if (!result || d < best) {
                    result = sample;
                    best = d;
                }
                break;
            case 1:
                if (d > best) {
                    result = sample;
                    best = d;
                }
                break;
            case 2:
                atOnce = double(d) < limit - kMargin;
                break;
            case 3:
                atOnce = double(d) > limit + kMargin;
                break;
            case 4:
                atOnce = hasRange && low + kMargin < double(d) && double(d) < high - kMargin;
                break;
            default:
                break;
            }
            if (atOnce) {
                if (!renew)
                    st.baseline = st.current;
                return {sample.x, sample.y};
            }
        }
    }
    if (!result)
        return {-1, -1};
    if (!renew)
        st.baseline = st.current;
    return {result->x, result->y};
}

void ScreenColorTool::findExactColorPoints(const QRect& rect, qint32 colour, QList<QPoint>* points)
{
    if (!points)
        return;
    points->clear();
    const qint64 left = rect.left();
    const qint64 top = rect.top();
    const qint64 right = rect.right();
    const qint64 bottom = rect.bottom();
    const Area area = grab(spanRect(left, top, right, bottom));
    for (qint64 y = top; y <= bottom; ++y)
        for (qint64 x = left; x <= right; ++x)
            if (area.colour(x, y) == colour)
                points->append(QPoint(int(x), int(y)));
}

namespace {

// The grid of a colour signature: count × rows samples from (x, y), gaps between them.
struct SignatureGrid {
    int count;
    int rows;
    qint64 xStride;
    qint64 yStride;

    SignatureGrid(int count, int xGap, int rows, int yGap)
        : count(std::max(count, 1)), rows(std::max(rows, 1)), xStride(qint64(xGap) + 1), yStride(qint64(yGap) + 1)
    {
    }
    // The pixels the grids from (left, top) to (right, bottom) read.
    QRect reach(qint64 left, qint64 top, qint64 right, qint64 bottom) const
    {
        const qint64 spanX = (count - 1) * xStride;
        const qint64 spanY = (rows - 1) * yStride;
        return spanRect(left + std::min<qint64>(spanX, 0), top + std::min<qint64>(spanY, 0),
                        right + std::max<qint64>(spanX, 0), bottom + std::max<qint64>(spanY, 0));
    }
    template <typename Visit>
    void visit(qint64 x, qint64 y, Visit visitSample) const
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < count; ++c)
                visitSample(x + c * xStride, y + r * yStride);
    }
};

} // namespace

QString ScreenColorTool::makeColorSignature(QPoint& point, int count, int xGap, int rows, int yGap)
{
    const SignatureGrid grid(count, xGap, rows, yGap);
    const Area area = grab(grid.reach(point.x(), point.y(), point.x(), point.y()));
    QString text;
    grid.visit(point.x(), point.y(), [&](qint64 x, qint64 y) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::number(area.colour(x, y));
    });
    point.setY(clampToInt(point.y() + grid.rows * grid.yStride));
    return text;
}

QPoint ScreenColorTool::findColorSignature(const QString& signatures, std::optional<QRect> region, int step, int count,
                                           int xGap, int rows, int yGap)
{
    qint64 left = 0;
    qint64 top = 0;
    qint64 right = 0;
    qint64 bottom = 0;
    if (region) {
        left = region->left();
        top = region->top();
        right = region->right();
        bottom = region->bottom();
    } else {
        const QSize screen = shared_->screen().screenSize();
        right = screen.width();
        bottom = screen.height();
    }
    const SignatureGrid grid(count, xGap, rows, yGap);
    const qint64 lastX = right - grid.count * qint64(xGap) - 1;
    const qint64 lastY = bottom - grid.rows * qint64(yGap) - 1;
    if (lastX < 1 || lastY < 1)
        return {-1, -1};

    // The signatures as colour lists: a text written any other way matches nothing.
    std::vector<std::vector<qint64>> wanted;
    const size_t samples = size_t(grid.count) * size_t(grid.rows);
    for (const QString& signature : signatures.split(QLatin1Char(',')))
        if (auto numbers = canonicalNumbers(signature, QLatin1Char(' ')); numbers && numbers->size() == samples)
            wanted.push_back(std::move(*numbers));
    if (wanted.empty())
        return {-1, -1};

    const Area area = grab(grid.reach(left, top, lastX, lastY));
    const qint64 stride = std::max<qint64>(qint64(step) + 1, 1);
    std::vector<qint64> here(samples);
    for (qint64 y = top; y <= lastY; y += stride)
        for (qint64 x = left; x <= lastX; x += stride) {
            size_t i = 0;
            grid.visit(x, y, [&](qint64 sx, qint64 sy) { here[i++] = area.colour(sx, sy); });
            if (std::find(wanted.begin(), wanted.end(), here) != wanted.end())
                return {clampToInt(x), clampToInt(y)};
        }
    return {-1, -1};
}
