// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures to search the screen for, and the texts and point sets the screen-colour tool
// takes: a picture of any bytes is searched for on a small in-memory screen, and the
// same bytes serve as a key table, a signature list and a 0/1 matrix.
#include "platform/point_sets.h"
#include "dialogs/screen_colour_tool.h"
#include "codec/picture.h"
#include "platform/x11_screen.h"

#include "fuzz_application.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kMaxInput = 256 * 1024;

// A 48 × 32 screen whose top-left corner shows the input's picture when it has one.
class MemoryScreen final : public CaptureSource {
public:
    explicit MemoryScreen(const QImage& screen) : screen_(screen) {}
    bool available() const override { return true; }
    QSize screenSize() override { return screen_.size(); }
    QImage grabScreen() override { return screen_; }
    QImage grabRect(const QRect& rect) override { return screen_.copy(rect.intersected(screen_.rect())); }
    QImage grabWindow(ScreenWindow) override { return {}; }
    std::optional<QPoint> pointerPosition() override { return QPoint(3, 4); }
    ScreenWindow foregroundWindow() override { return 0; }
    std::optional<QRect> windowRect(ScreenWindow) override { return std::nullopt; }
    QString windowTitle(ScreenWindow) override { return {}; }
    WindowShowing windowShowing(ScreenWindow) override { return WindowShowing::Gone; }

private:
    QImage screen_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    ensureFuzzApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const int a = size > 0 ? int(int8_t(data[0])) : 0;
    const int b = size > 1 ? int(int8_t(data[size - 1])) : 0;

    QImage screen(48, 32, QImage::Format_RGB32);
    screen.fill(qRgb(a & 0xff, b & 0xff, 7));
    if (const auto picture = decodePicture(bytes); picture && picture->width() <= 4096 && picture->height() <= 4096)
        for (int y = 0; y < std::min(picture->height(), 32); ++y)
            for (int x = 0; x < std::min(picture->width(), 48); ++x)
                screen.setPixel(x, y, picture->pixel(x, y));
    ScreenColorTool tool([&screen] { return std::make_unique<MemoryScreen>(screen); });
    // One search per input: from a place in the screen to its end, or over a region
    // reaching past the screen's edges.
    if (b & 1)
        (void)tool.findPictureOnScreen(bytes, 1000, 1000, 0, 1, {-5, -5}, 60, 60);
    else
        (void)tool.findPictureOnScreen(bytes, a, b, a & 7, b & 3, {a % 9, b % 9}, {}, {});

    const QString text = QString::fromUtf8(bytes);
    (void)lookupKeyValue(text.left(3), text);
    int distance = 0;
    (void)tool.findAnyColor(text, a, {b % 50, a % 50}, {}, {}, QPoint(b, a), a & 1, distance);
    (void)tool.findColorSignature(text, {}, a & 3, (a & 3) + 1, b % 5, (b & 3) + 1, a % 5);
    (void)tool.detectRegionChange({0, 0}, 20, 20, 1, a & 7, text, {b, a}, false);
    (void)tool.detectRegionChange({0, 0}, 20, 20, 1, a & 7, text, {b, a}, b & 1);

    // The bytes as points and as a 0/1 matrix of 8 rows.
    QList<QPoint> points;
    for (size_t i = 0; i + 1 < size && i < 512; i += 2)
        points.append(QPoint(int8_t(data[i]), int8_t(data[i + 1])));
    (void)makePointSignature(points, a, b);
    normalizePoints(points);
    PointMatrix matrix;
    pointsToMatrix(points, matrix);
    PointMatrix bits(int(std::min<size_t>(size, 256)), 8);
    for (int x = 1; x <= bits.columns(); ++x)
        for (int y = 1; y <= 8; ++y)
            bits.set(x, y, (data[x - 1] >> (y - 1)) & 1);
    int calls = 0;
    splitGlyphColumns(
        bits, a > 0 ? std::optional<int>(a % 10) : std::nullopt, b % 4, a % 5,
        [&calls](const QList<QPoint>& glyph) { return ++calls + int(glyph.size()) % 3 > 40 ? 2 : calls % 2; });
    return 0;
}
