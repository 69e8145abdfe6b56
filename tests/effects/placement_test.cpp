// SPDX-License-Identifier: GPL-3.0-or-later
// Where generated frames go: the placement rules and the lay-over runs over a real
// frame store.
#include "effects/placement.h"
#include "effects/effects_fixture.h"
#include "core/picture_convert.h"
#include "platform/digest.h"

#include <cstdlib>

namespace {

struct PlacementCase {
    const char* mode;
    int selectedRow;
    PlacementMode expectedMode;
    int nextPosition;
    int targetFrame;
    const char* refusal;
};

TEST(ResolvePlacement, EachModeWithNoRowTheLastRowAndAnotherRow)
{
    // Five rows: row 4 is the last one, row 1 another; -1, 5 and -7 name no frame.
    const PlacementCase cases[] = {
        {"选中帧前", -1, PlacementMode::insertBefore, -1, 0, "请在帧列表选择要插入的位置"},
        {"选中帧前", 4, PlacementMode::insertBefore, 5, 0, ""},
        {"选中帧前", 1, PlacementMode::insertBefore, 2, 0, ""},
        {"选中帧后", -1, PlacementMode::insertAfter, -1, 0, "请在帧列表选择要添加的位置"},
        {"选中帧后", 4, PlacementMode::appendAtEnd, -1, 0, ""},
        {"选中帧后", 1, PlacementMode::insertAfter, 3, 0, ""},
        {"附加到选中帧及后面帧", -1, PlacementMode::layOver, -1, 0, "请在帧列表选择要添加的位置"},
        {"附加到选中帧及后面帧", 4, PlacementMode::layOver, -1, 5, ""},
        {"附加到选中帧及后面帧", 1, PlacementMode::layOver, -1, 2, ""},
        {"帧列表后", -1, PlacementMode::appendAtEnd, -1, 0, ""},
        {"帧列表后", 4, PlacementMode::appendAtEnd, -1, 0, ""},
        {"帧列表后", 1, PlacementMode::appendAtEnd, -1, 0, ""},
        // A row past the list (left over from frames that are gone) is no row.
        {"选中帧前", 5, PlacementMode::insertBefore, -1, 0, "请在帧列表选择要插入的位置"},
        {"附加到选中帧及后面帧", 9, PlacementMode::layOver, -1, 0, "请在帧列表选择要添加的位置"},
        {"选中帧后", -7, PlacementMode::insertAfter, -1, 0, "请在帧列表选择要添加的位置"},
        // A text that names no mode appends.
        {"其他", 1, PlacementMode::appendAtEnd, -1, 0, ""},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " row " << c.selectedRow);
        const Placement p = resolvePlacement(QString::fromUtf8(c.mode), c.selectedRow, 5);
        EXPECT_EQ(p.refusal, QString::fromUtf8(c.refusal));
        if (p.refused())
            continue;
        EXPECT_EQ(p.mode, c.expectedMode);
        EXPECT_EQ(p.nextPosition, c.nextPosition);
        EXPECT_EQ(p.targetFrame, c.targetFrame);
    }
}

// Step k paints its own square (10k .. 10k + 9, 0 .. 9).
constexpr QRgb kStepColour = qRgb(250, 40, 5);

StepContent paintStep(int k)
{
    return [k](Canvas& board) {
        for (int y = 0; y < 10; ++y)
            for (int x = 10 * k; x < 10 * k + 10; ++x)
                board.setPixel(x, y, fromQRgb(kStepColour));
    };
}

// The steps a frame shows, as digits ("15": steps 1 and 5).
QString stepsShown(const QImage& image, int steps)
{
    QString out;
    for (int k = 1; k <= steps; ++k)
        if (image.pixel(10 * k + 5, 5) == kStepColour)
            out += QString::number(k);
    return out;
}

struct LayOverCase {
    const char* name;
    std::vector<int> delays;
    int selectedRow;
    int stepMs;
    int steps;
    bool setsDelay;
    std::vector<int> expectedDelays;
    QStringList expectedSteps;      // the steps each frame shows
    std::vector<int> expectedBases; // the frame whose picture each frame is built on
};

using LayOver = EffectsFixture;

TEST_F(LayOver, StepsSplitLongFramesCoverShortOnesAndAppendPastTheEnd)
{
    const LayOverCase cases[] = {
        {"a last frame of 1000 ms under 200 ms steps: 200 ms and four copies the next steps reach",
         {1000},
         0,
         200,
         7,
         false,
         {200, 200, 200, 200, 200, 200, 200},
         {"1", "12", "13", "14", "15", "6", "7"},
         {1, 1, 1, 1, 1, 1, 1}},
        {"three frames of a step each, a fourth step appended on the last picture",
         {100, 100, 100},
         0,
         100,
         4,
         false,
         {100, 100, 100, 100},
         {"1", "2", "3", "4"},
         {1, 2, 3, 3}},
        {"a step as long as three frames draws over all three",
         {100, 100, 100, 100},
         1,
         300,
         1,
         false,
         {100, 100, 100, 100},
         {"", "1", "1", "1"},
         {1, 2, 3, 4}},
        {"frames after the selection shorter than the step: copies of the last frame fill it",
         {100, 100, 100},
         1,
         500,
         1,
         false,
         {100, 100, 100, 100, 100, 100},
         {"", "1", "1", "1", "1", "1"},
         {1, 2, 3, 3, 3, 3}},
        {"a last frame shorter than the step takes the step time, the next step is appended",
         {50},
         0,
         200,
         2,
         false,
         {200, 200},
         {"1", "2"},
         {1, 1}},
        {"a last frame of no length counts as one step long and the run ends",
         {100, 0},
         0,
         200,
         1,
         false,
         {100, 0, 200},
         {"1", "1", "1"},
         {1, 2, 2}},
        {"a long frame in the middle is split into copies of its untouched picture",
         {1000, 100},
         0,
         200,
         2,
         false,
         {200, 200, 200, 200, 200, 100},
         {"1", "2", "", "", "", ""},
         {1, 1, 1, 1, 1, 2}},
        {"drawing that sets the delay takes one frame per step and never splits",
         {100, 300, 100},
         0,
         200,
         3,
         true,
         {200, 200, 200},
         {"1", "2", "3"},
         {1, 2, 3}},
    };
    for (const LayOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.clearFrameStore());
        makeFrames(c.delays, c.selectedRow);
        const Placement placement =
            resolvePlacement(QStringLiteral("附加到选中帧及后面帧"), c.selectedRow, store.count());
        Canvas work = host.boardState.canvases.mainBoard;
        // The run counted beforehand, on the delays alone, is the run that happens.
        const EffectPlan plan =
            planLayOver(store, placement, c.steps, c.stepMs, c.setsDelay, boardFrameBytes(work.width(), work.height()),
                        1000, PictureFormat::asCaptured);
        FramePlacer placer(store, 0, placement, work, c.stepMs, c.setsDelay);
        int written = 0;
        placer.setFrameHook([&written] {
            ++written;
            return true;
        });
        for (int k = 1; k <= c.steps; ++k)
            placer.layOverStep(paintStep(k));

        EXPECT_EQ(plan.framesAdded, qint64(c.expectedDelays.size() - c.delays.size()));
        EXPECT_EQ(plan.framesAdded + plan.framesDrawn, written);
        EXPECT_EQ(delays(), c.expectedDelays);
        QStringList steps;
        std::vector<int> bases;
        for (int n = 1; n <= store.count(); ++n) {
            const QImage image = picture(n);
            ASSERT_FALSE(image.isNull());
            steps << stepsShown(image, c.steps);
            bases.push_back(qRed(image.pixel(60, 30)) / 10);
            // Every frame keeps one digest of its own picture, as the marks need.
            EXPECT_EQ(store.frame(n).digest, digestText(*store.readFramePicture(n))) << "frame " << n;
        }
        EXPECT_EQ(steps, c.expectedSteps);
        EXPECT_EQ(bases, c.expectedBases);
    }
}

// The bytes a lay-over run is counted to add before it starts are, within the frames' own
// size, the bytes the store grows by when it runs: a frame drawn over in place is stored
// in the frames' format (a BMP, or a JPEG about as large as the frame was).
TEST_F(LayOver, ARunIsCountedInTheFramesFormat)
{
    const struct {
        const char* name;
        PictureFormat format;
    } cases[] = {
        {"JPEG frames drawn over as captured become BMPs", PictureFormat::asCaptured},
        {"JPEG frames drawn over in JPEG stay JPEGs", PictureFormat::jpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.clearFrameStore());
        for (int i = 1; i <= 10; ++i) {
            QByteArray jpeg;
            ASSERT_TRUE(convertPictureFormat(encodeBmp(plain(baseColour(i))), PictureFormat::jpeg, jpeg));
            ASSERT_TRUE(store.addFrame(jpeg, 0, false, 100));
        }
        const Placement placement = resolvePlacement(QStringLiteral("附加到选中帧及后面帧"), 0, store.count());
        Canvas work = host.boardState.canvases.mainBoard;
        const qint64 frameBytes = boardFrameBytes(work.width(), work.height());
        const EffectPlan plan = planLayOver(store, placement, 10, 100, false, frameBytes, 1000, c.format);
        const qint64 before = store.storedBytes();
        FramePlacer placer(store, pictureFormatNumber(c.format), placement, work, 100, false);
        for (int k = 1; k <= 10; ++k)
            placer.layOverStep(paintStep(k));
        const qint64 grown = store.storedBytes() - before;
        EXPECT_EQ(plan.framesAdded, 0);
        EXPECT_EQ(plan.framesDrawn, 10);
        EXPECT_LE(std::llabs(plan.bytes - grown), before) << "counted " << plan.bytes << ", grew by " << grown;
    }
}

TEST_F(LayOver, InsertedFramesKeepTheOrderTheyWereMadeIn)
{
    makeFrames({100, 100, 100}, 0);
    const Placement placement = resolvePlacement(QStringLiteral("选中帧前"), 0, store.count());
    FramePlacer placer(store, 0, placement, host.boardState.canvases.mainBoard, 40);
    for (int k = 1; k <= 2; ++k)
        placer.placeNewFrame(encodeBmp(plain(qRgb(0, 0, 100 + k))), 40);
    EXPECT_EQ(placer.lastEffectFrame(), 2);
    EXPECT_EQ(delays(), (std::vector<int>{40, 40, 100, 100, 100}));
    EXPECT_EQ(picture(1).pixel(0, 0), qRgb(0, 0, 101));
    EXPECT_EQ(picture(2).pixel(0, 0), qRgb(0, 0, 102));
    EXPECT_EQ(picture(3).pixel(0, 0), baseColour(1));
}

} // namespace
