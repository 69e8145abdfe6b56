// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-colour tool over a scripted screen: pixel reads, colour, picture, change and
// signature searches, one snapshot per search.
#include "codec/picture.h"
#include "dialogs/screen_colour_tool.h"
#include "support/fake_capture_source.h"

#include <gtest/gtest.h>

namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);   // colour 255
constexpr QRgb kGreen = qRgb(0, 255, 0); // colour 65280
constexpr QRgb kGrey = qRgb(90, 90, 90);

struct ScreenColour : ::testing::Test {
    // Each source the tool makes starts with these screens (the last one repeats).
    std::deque<QImage> screens{solidPicture(40, 30, kGrey)};
    FakeCaptureSource* source = nullptr;
    int made = 0;
    ScreenColorTool tool{[this] {
        auto s = std::make_unique<FakeCaptureSource>();
        s->screens = screens;
        source = s.get();
        ++made;
        return s;
    }};

    QImage& screen() { return screens.front(); }
    void dot(int x, int y, QRgb colour) { screen().setPixel(x, y, colour); }
};

TEST_F(ScreenColour, PixelReadsGiveTheColourOnTheScreenAndMinusOneOffIt)
{
    dot(5, 6, kRed);
    dot(39, 29, kGreen);
    const struct {
        int x, y;
        qint32 colour;
    } cases[] = {{5, 6, 255}, {39, 29, 65280}, {0, 0, 0x5A5A5A}, {40, 0, -1}, {0, 30, -1}, {-1, 3, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(tool.getPixelColor(c.x, c.y), c.colour) << c.x << "," << c.y;

    source->pointer = QPoint(5, 6);
    EXPECT_EQ(tool.getPixelColor(), 255); // under the pointer
    source->pointer.reset();
    EXPECT_EQ(tool.getPixelColor(), -1);
    EXPECT_EQ(made, 1);
}

TEST_F(ScreenColour, AFailedReadTakesANewSourceAndReadsOnceMore)
{
    dot(2, 2, kRed);
    screens.push_front(QImage()); // the first source's snapshots fail
    // The second source fails as well: the read gives up after one more try.
    EXPECT_EQ(tool.getPixelColor(2, 2), -1);
    EXPECT_EQ(made, 2);

    ScreenColour::screens = {solidPicture(40, 30, kGrey)};
    dot(2, 2, kRed);
    bool first = true;
    ScreenColorTool renewing([&] {
        auto s = std::make_unique<FakeCaptureSource>();
        if (!first)
            s->screens = screens;
        first = false;
        return std::unique_ptr<CaptureSource>(std::move(s));
    });
    EXPECT_EQ(renewing.getPixelColor(2, 2), 255);
}

TEST_F(ScreenColour, AnyColourMatchesWholeNumbersOfTheList)
{
    dot(7, 3, kGreen);
    dot(2, 9, kRed);
    dot(1, 1, qRgb(25, 0, 0));
    int distance = -5;
    EXPECT_EQ(tool.findAnyColor(QStringLiteral("255,65280"), 1, {0, 0}, {}, {}, {}, 0, distance), QPoint(7, 3));
    EXPECT_EQ(tool.findAnyColor(QStringLiteral("255"), 1, {0, 0}, {}, {}, {}, 0, distance), QPoint(2, 9));
    // 25 is not "255": nothing else red-ish matches.
    EXPECT_EQ(tool.findAnyColor(QStringLiteral("2,55, 255"), 1, {0, 0}, {}, {}, {}, 0, distance), QPoint(-1, -1));
    EXPECT_EQ(distance, -5);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(source->grabs, 3); // one snapshot per search
}

TEST_F(ScreenColour, AnyColourWithAReferenceKeepsTheNearestOrTheFarthest)
{
    dot(10, 10, kRed);
    dot(14, 10, kRed); // distance 4 from (10, 10)... and from the reference below
    dot(10, 18, kRed);
    const struct {
        QPoint reference;
        int mode;
        QPoint found;
        int distance;
    } cases[] = {
        {{12, 10}, 0, {10, 10}, 2}, // (10, 10) and (14, 10) tie: the first found wins
        {{14, 11}, 0, {14, 10}, 1},
        {{10, 10}, 1, {10, 18}, 8},
        {{10, 10}, 7, {10, 18}, 8},
    };
    for (const auto& c : cases) {
        int distance = -1;
        EXPECT_EQ(tool.findAnyColor(QStringLiteral("255"), 1, {0, 0}, {}, {}, c.reference, c.mode, distance), c.found)
            << c.mode;
        EXPECT_EQ(distance, c.distance);
    }
    // Farthest with every match at distance 0: a match, but none became the best.
    screens = {solidPicture(40, 30, kGrey)};
    ScreenColorTool single([this] {
        auto s = std::make_unique<FakeCaptureSource>();
        s->screens = screens;
        s->screens.front().setPixel(3, 3, kRed);
        return std::unique_ptr<CaptureSource>(std::move(s));
    });
    int distance = -1;
    EXPECT_EQ(single.findAnyColor(QStringLiteral("255"), 1, {0, 0}, {}, {}, QPoint(3, 3), 1, distance), QPoint(0, 0));
    EXPECT_EQ(distance, -1);
}

TEST_F(ScreenColour, SimilarColoursByPercentAndOnlyZeroNearZero)
{
    const struct {
        qint32 base, colour;
        int tolerance;
        bool similar;
    } cases[] = {
        {100, 100, 0, true},   {100, 109, 9, true}, {100, 110, 9, false}, {100, 91, 9, true},
        {100, -1, 100, false}, {0, 0, 0, true},     {0, 1, 100, false},   {0, -1, 1000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenColorTool::similarColour(c.base, c.colour, c.tolerance), c.similar)
            << c.base << " " << c.colour << " " << c.tolerance;
}

TEST_F(ScreenColour, SimilarPointsAreCollectedWithAMinimumDistanceFromThePreviousOne)
{
    for (const int x : {3, 4, 9, 10, 20})
        dot(x, 1, kRed);
    QList<QPoint> all{{99, 99}};
    tool.collectSimilarColorPoints(255, 0, 1, {0, 0}, 39, 2, {}, all);
    EXPECT_EQ(all, (QList<QPoint>{{99, 99}, {3, 1}, {4, 1}, {9, 1}, {10, 1}, {20, 1}}));

    // Each similar pixel, kept or not, is the one the next is measured from; the first
    // is measured from (0, 0).
    QList<QPoint> spaced;
    tool.collectSimilarColorPoints(255, 0, 1, {0, 0}, 39, 2, 5, spaced);
    EXPECT_EQ(spaced, (QList<QPoint>{{9, 1}, {20, 1}}));
}

TEST_F(ScreenColour, NextSimilarColourGoesOnWhereTheLastCallStopped)
{
    dot(6, 2, kRed);
    dot(8, 2, kRed);
    dot(1, 4, kRed);
    const QPoint o(0, 0);
    EXPECT_EQ(tool.findNextSimilarColor(255, 0, 1, o, 20, 10), QPoint(6, 2));
    EXPECT_EQ(tool.findNextSimilarColor({}, 0, 1, o, 20, 10), QPoint(8, 2));
    EXPECT_EQ(tool.findNextSimilarColor({}, 0, 1, o, 20, 10), QPoint(1, 4));
    EXPECT_EQ(tool.findNextSimilarColor({}, 0, 1, o, 20, 10), QPoint(-1, -1));
    // A colour starts again from the origin.
    EXPECT_EQ(tool.findNextSimilarColor(255, 0, 1, o, 20, 10), QPoint(6, 2));

    // A copy shares the search.
    ScreenColorTool copy = tool;
    EXPECT_EQ(copy.findNextSimilarColor({}, 0, 1, o, 20, 10), QPoint(8, 2));
}

TEST_F(ScreenColour, NextSimilarColourWithAMinimumDistanceSkipsPixelsNearTheLastHit)
{
    for (const int x : {2, 4, 6, 7, 12})
        dot(x, 3, kRed);
    const QPoint o(0, 0);
    EXPECT_EQ(tool.findNextSimilarColor(255, 0, 1, o, 20, 10, 5), QPoint(2, 3));
    EXPECT_EQ(tool.findNextSimilarColor({}, 0, 1, o, 20, 10, 5), QPoint(7, 3));
    EXPECT_EQ(tool.findNextSimilarColor({}, 0, 1, o, 20, 10, 5), QPoint(12, 3));
    EXPECT_EQ(tool.findNextSimilarColor({}, 0, 1, o, 20, 10, 5), QPoint(-1, -1));
}

QImage patch(QRgb a, QRgb b)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(a);
    image.setPixel(1, 1, b);
    return image;
}

TEST_F(ScreenColour, PictureSearchComparesPixels)
{
    screens = {solidPicture(60, 40, kGrey)};
    const QImage wanted = patch(kRed, kGreen);
    QImage& s = screen();
    // A decoy of the same size and byte length first, then the picture itself.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            s.setPixel(4 + x, 4 + y, patch(kRed, kRed).pixel(x, y));
            s.setPixel(20 + x, 9 + y, wanted.pixel(x, y));
        }
    const QByteArray bytes = encodeBmp(wanted);
    ASSERT_EQ(bytes.size(), encodeBmp(patch(kRed, kRed)).size());

    EXPECT_EQ(tool.findPictureOnScreen(bytes, 3, 2, 0, 1, {0, 0}, {}, {}), QPoint(20, 9));
    EXPECT_EQ(source->grabs, 1);
    // Only the picture's first width × height pixels count: the decoy's top row matches.
    EXPECT_EQ(tool.findPictureOnScreen(bytes, 3, 1, 0, 1, {0, 0}, {}, {}), QPoint(4, 4));
    // A step that passes over the place, a region that ends before it.
    EXPECT_EQ(tool.findPictureOnScreen(bytes, 3, 2, 0, 3, {0, 0}, {}, {}), QPoint(-1, -1));
    EXPECT_EQ(tool.findPictureOnScreen(bytes, 3, 2, 0, 1, {0, 0}, 19, 20), QPoint(-1, -1));
    // Tolerance per colour channel.
    const QByteArray near = encodeBmp(patch(qRgb(250, 4, 0), qRgb(0, 250, 5)));
    EXPECT_EQ(tool.findPictureOnScreen(near, 3, 2, 4, 1, {0, 0}, {}, {}), QPoint(-1, -1));
    EXPECT_EQ(tool.findPictureOnScreen(near, 3, 2, 5, 1, {10, 0}, {}, {}), QPoint(20, 9));
    EXPECT_EQ(tool.findPictureOnScreen(QByteArrayLiteral("no picture"), 3, 2, 0, 1, {0, 0}, {}, {}), QPoint(-1, -1));
}

TEST_F(ScreenColour, APictureReachingOffTheScreenIsNotFound)
{
    screens = {solidPicture(10, 10, kRed)};
    const QByteArray bytes = encodeBmp(solidPicture(4, 4, kRed));
    EXPECT_EQ(tool.findPictureOnScreen(bytes, 4, 4, 0, 1, {7, 7}, {}, {}), QPoint(-1, -1));
    EXPECT_EQ(tool.findPictureOnScreen(bytes, 4, 4, 0, 1, {6, 6}, {}, {}), QPoint(6, 6));
    EXPECT_EQ(tool.findPictureOnScreen(bytes, 4, 4, 0, 1, {-3, -2}, {}, {}), QPoint(0, 0));
}

struct ChangeScreens : ScreenColour {
    // The screen the next snapshot sees.
    void next(int x, int y, QRgb colour)
    {
        QImage image = source->screens.back();
        image.setPixel(x, y, colour);
        source->screens.push_back(image);
        source->screens.pop_front();
    }
};

TEST_F(ChangeScreens, AChangeIsFoundAgainstTheBaselineOfTheFirstCall)
{
    EXPECT_EQ(tool.detectRegionChange({2, 2}, 10, 10, 1, {}, {}, {}, false), QPoint(-1, -1));
    EXPECT_EQ(tool.detectRegionChange({2, 2}, 10, 10, 1, {}, {}, {}, false), QPoint(-1, -1));
    next(5, 7, kRed);
    EXPECT_EQ(tool.detectRegionChange({2, 2}, 10, 10, 1, {}, {}, {}, false), QPoint(5, 7));
    // The result took the screen as the new baseline.
    EXPECT_EQ(tool.detectRegionChange({2, 2}, 10, 10, 1, {}, {}, {}, false), QPoint(-1, -1));
    // Without renewal the last change of the scan is the result.
    next(3, 3, kGreen);
    next(9, 8, kGreen);
    EXPECT_EQ(tool.detectRegionChange({2, 2}, 10, 10, 1, {}, {}, {}, false), QPoint(9, 8));
}

TEST_F(ChangeScreens, AnotherRegionTakesANewBaseline)
{
    EXPECT_EQ(tool.detectRegionChange({0, 0}, 5, 5, 1, {}, {}, {}, false), QPoint(-1, -1));
    next(20, 20, kRed);
    // Compared by list position with the first region's samples, every pixel would differ.
    EXPECT_EQ(tool.detectRegionChange({10, 10}, 12, 12, 1, {}, {}, {}, false), QPoint(-1, -1));
    next(11, 12, kGreen);
    EXPECT_EQ(tool.detectRegionChange({10, 10}, 12, 12, 1, {}, {}, {}, false), QPoint(11, 12));
    // So does another step over the same region.
    next(14, 14, kGreen);
    EXPECT_EQ(tool.detectRegionChange({10, 10}, 12, 12, 2, {}, {}, {}, false), QPoint(-1, -1));
}

TEST_F(ChangeScreens, RenewalAnswersTheFirstChangeAndSamplesAgainNextTime)
{
    tool.detectRegionChange({0, 0}, 10, 10, 1, {}, {}, {}, false);
    next(3, 1, kRed);
    next(8, 6, kRed);
    EXPECT_EQ(tool.detectRegionChange({0, 0}, 10, 10, 1, {}, {}, {}, true), QPoint(3, 1));
    EXPECT_EQ(tool.detectRegionChange({0, 0}, 10, 10, 1, {}, {}, {}, false), QPoint(-1, -1));
}

TEST_F(ChangeScreens, ModesPickAChangeByItsDistanceFromTheReference)
{
    const QPoint reference(0, 0);
    const struct {
        int mode;
        const char* threshold;
        QPoint found;
    } cases[] = {
        {0, "", {3, 4}},     // nearest: distance 5
        {1, "", {12, 5}},    // farthest: 13
        {2, "10", {3, 4}},   // first below 10
        {2, "5", {-1, -1}},  // 5 is not below 5
        {3, "9.5", {12, 5}}, // first above 9.5 in scan order: row 5 comes before row 8
        {3, "12.9", {12, 5}},  {3, "13", {-1, -1}}, {4, "6-11", {6, 8}}, // 6 < d < 11
        {4, "5-10", {-1, -1}}, {4, "6", {-1, -1}},  {9, "", {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.threshold);
        screens = {solidPicture(40, 30, kGrey)};
        ScreenColorTool fresh([this] {
            auto s = std::make_unique<FakeCaptureSource>();
            s->screens = screens;
            QImage changed = screens.front();
            for (const QPoint p : {QPoint(12, 5), QPoint(3, 4), QPoint(6, 8)})
                changed.setPixel(p, kRed);
            s->screens.push_back(changed);
            return std::unique_ptr<CaptureSource>(std::move(s));
        });
        fresh.detectRegionChange({0, 0}, 20, 20, 1, c.mode, QString(), reference, false);
        EXPECT_EQ(fresh.detectRegionChange({0, 0}, 20, 20, 1, c.mode, QString::fromUtf8(c.threshold), reference, false),
                  c.found);
    }
}

TEST_F(ScreenColour, ExactColourPointsFillTheListInRowOrder)
{
    for (const QPoint p : {QPoint(4, 4), QPoint(5, 4), QPoint(4, 5), QPoint(5, 5), QPoint(6, 6)})
        dot(p.x(), p.y(), kRed);
    QList<QPoint> points{{1, 1}};
    tool.findExactColorPoints(QRect(QPoint(4, 4), QPoint(5, 5)), 255, &points);
    EXPECT_EQ(points, (QList<QPoint>{{4, 4}, {5, 4}, {4, 5}, {5, 5}}));
    tool.findExactColorPoints(QRect(QPoint(4, 4), QPoint(5, 5)), 255, nullptr); // nothing to fill
}

TEST_F(ScreenColour, ASignatureMadeAtAPlaceIsFoundThere)
{
    dot(10, 10, kRed);
    dot(12, 10, kGreen);
    dot(20, 14, kGreen);
    dot(22, 14, kRed);
    dot(20, 17, kRed);
    QPoint at(10, 10);
    EXPECT_EQ(tool.makeColorSignature(at, 2, 1, 1, 1), "255 65280");
    EXPECT_EQ(at, QPoint(10, 12));

    QPoint grid(20, 14);
    const QString signature = tool.makeColorSignature(grid, 2, 1, 2, 2);
    EXPECT_EQ(signature, "65280 255 255 5921370");
    EXPECT_EQ(grid, QPoint(20, 20));
    EXPECT_EQ(tool.findColorSignature(QStringLiteral("1 2 3 4,") + signature, {}, 0, 2, 1, 2, 2), QPoint(20, 14));
    EXPECT_EQ(tool.findColorSignature(signature, {}, 1, 2, 1, 2, 2), QPoint(20, 14)); // even steps reach it
    EXPECT_EQ(tool.findColorSignature(signature, QRect(QPoint(21, 0), QPoint(39, 29)), 0, 2, 1, 2, 2), QPoint(-1, -1));
    // A single pixel's signature is its colour.
    EXPECT_EQ(tool.findColorSignature(QStringLiteral("65280"), {}, 0, 1, 0, 1, 0), QPoint(12, 10));
    // A grid wider than the region finds nothing.
    EXPECT_EQ(tool.findColorSignature(signature, {}, 0, 2, 40, 1, 0), QPoint(-1, -1));
}

} // namespace
