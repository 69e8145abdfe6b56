// SPDX-License-Identifier: GPL-3.0-or-later
// The snow effect: paths kept from the drawing board, flakes drawn and moved along them,
// the runs that add or lay over frames, the flake pictures and the window's controls.
#include "effects/effects_fixture.h"
#include "effects/snow_effect.h"
#include "effects/snow_effect_dialog.h"
#include "effects/snow_flakes.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

Canvas pathBoard()
{
    return Canvas(kSnowPathBoardSize.width(), kSnowPathBoardSize.height());
}

// The points (x, first), (x, first + step), … up to and including `last`.
SnowPath column(int x, int first, int last, int step)
{
    SnowPath path;
    for (int y = first; y <= last; y += step)
        path.append(QPoint(x, y));
    return path;
}

TEST(SnowPaths, KeptPathsTakeTheLeftmostBlackPixelOfRowsSpeedApart)
{
    Canvas vertical = pathBoard();
    vertical.drawLine(30, 0, 30, 170); // top to bottom
    Canvas twoStrokes = pathBoard();
    twoStrokes.drawLine(50, 0, 50, 100);
    twoStrokes.drawLine(20, 60, 20, 170);
    const struct {
        const char* name;
        const Canvas& board;
        int speed;
        SnowPath path;
    } cases[] = {
        // Rows 2, 4, …, 168; the first point on row 1.
        {"vertical, speed 2", vertical, 2, column(1, 1, 167, 2)},
        {"vertical, speed 50", vertical, 50, column(1, 1, 101, 50)},
        // Rows 2 … 58 from the right stroke, then the left one, leftmost wins.
        {"side by side", twoStrokes, 2, column(31, 1, 57, 2) + column(1, 59, 167, 2)},
        {"nothing black", pathBoard(), 2, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampleSnowPath(c.board.image(), c.speed), c.path) << c.name;

    // Speed 0: every black pixel of a row is kept.
    Canvas dots = pathBoard();
    dots.setPixel(7, 3, 0);
    dots.setPixel(9, 3, 0);
    dots.setPixel(8, 5, 0);
    EXPECT_EQ(sampleSnowPath(dots.image(), 0), (SnowPath{{1, 1}, {3, 1}, {2, 3}}));
}

QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The box of the pixels of one colour.
QRect boxOf(const QImage& image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

Snowfall::Settings flakeSettings(int count, QSize board, quint32 seed = 7)
{
    Snowfall::Settings s;
    s.count = count;
    s.smallestWidth = 3;
    s.largestWidth = 40;
    s.startMin = -10;
    s.startMax = 100;
    s.picture = solid(8, 9, qRgb(200, 0, 0));
    s.board = board;
    s.seed = seed;
    return s;
}

TEST(Snowfall, FlakesStartAgainAtTheirPathsEndOrWithNewOffsetsBelowTheBoard)
{
    // A board of the drawing board's size: path points land unscaled.
    const SnowPathList paths{column(5, 1, 21, 10)};
    Snowfall snow(paths, flakeSettings(1, kSnowPathBoardSize));
    ASSERT_EQ(snow.flakes().size(), 1u);
    FlakeRecord& flake = snow.flakes()[0];
    EXPECT_EQ(flake.path, paths[0]);
    flake.pointIndex = 2;
    flake.xOffset = 30;
    flake.yOffset = 4;
    flake.width = 8;
    flake.height = 9;

    Canvas board = pathBoard();
    const std::vector<QPoint> drawnAt = {{35, 15}, {35, 25}, {35, 5}};
    for (const QPoint at : drawnAt) {
        board.clear();
        snow.moveAndDrawFlakes(board);
        EXPECT_EQ(boxOf(board.image(), qRgb(200, 0, 0)), QRect(at, QSize(8, 9)));
    }
    // The path ended after its third point: it started again, offsets kept.
    EXPECT_EQ(flake.pointIndex, 2);
    EXPECT_EQ(flake.xOffset, 30);

    // Drawn below the board: back to the first point with new offsets in their ranges.
    flake.yOffset = 160;
    snow.moveAndDrawFlakes(board);
    EXPECT_EQ(flake.pointIndex, 1);
    EXPECT_GE(flake.yOffset, -10);
    EXPECT_LE(flake.yOffset, 100);
    EXPECT_GE(flake.xOffset, 0);
    EXPECT_LE(flake.xOffset, kSnowPathBoardSize.width() - 10);
}

TEST(Snowfall, FlakeRangesAreOrderedAndFlakesWithoutWidthLeftOut)
{
    const SnowPathList paths{column(1, 1, 5, 1), column(2, 1, 3, 1)};
    const struct {
        int smallest, largest, count;
        int low, high;
        size_t flakes; // 0: none may be made; otherwise all of them
    } cases[] = {
        {3, 40, 200, 3, 40, 200}, {40, 3, 200, 3, 40, 200}, {9, 9, 5, 9, 9, 5},
        {-5, 0, 50, 0, 0, 0},     {0, -5, 50, 0, 0, 0},     {3, 40, -4, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.smallest << ".." << c.largest << " x" << c.count);
        Snowfall::Settings s = flakeSettings(c.count, {120, 60});
        s.smallestWidth = c.smallest;
        s.largestWidth = c.largest;
        s.startMin = 50; // the wrong way round as well
        s.startMax = -20;
        Snowfall snow(paths, s);
        EXPECT_EQ(snow.flakes().size(), c.flakes);
        for (const FlakeRecord& f : snow.flakes()) {
            EXPECT_GE(f.width, c.low);
            EXPECT_LE(f.width, c.high);
            EXPECT_EQ(f.height, f.width * 45 / 40);
            EXPECT_GE(f.yOffset, -20);
            EXPECT_LE(f.yOffset, 50);
            EXPECT_GE(f.pointIndex, 1);
            EXPECT_LE(f.pointIndex, f.path.size());
        }
    }
    // Some widths below 1 among usable ones: only the usable flakes are made.
    Snowfall::Settings s = flakeSettings(300, {120, 60});
    s.smallestWidth = -2;
    s.largestWidth = 2;
    Snowfall mixed(paths, s);
    EXPECT_GT(mixed.flakes().size(), 0u);
    EXPECT_LT(mixed.flakes().size(), 300u);
    for (const FlakeRecord& f : mixed.flakes())
        EXPECT_GT(f.width, 0);
}

TEST(SnowFlakes, BuiltInPicturesHaveTheirSizesAndKeyedBackgrounds)
{
    const struct {
        int type;
        QSize size;
        Colour background;
    } cases[] = {{0, {40, 45}, 0xECECEC}, {1, {40, 37}, 0xEEEEF9}, {2, {30, 35}, 0xEEEEF9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const QImage picture = builtinFlakePicture(c.type);
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_EQ(fromQRgb(picture.pixel(0, 0)), c.background);
        // The white flake in the middle, nothing but white and the background.
        EXPECT_EQ(picture.pixel(c.size.width() / 2, c.size.height() / 2), qRgb(255, 255, 255));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const Colour colour = fromQRgb(picture.pixel(x, y));
                ASSERT_TRUE(colour == 0xFFFFFF || colour == c.background) << x << "," << y;
            }
        EXPECT_EQ(flakeTransparentColor(QStringLiteral("自动获取"), picture), c.background);
    }
    EXPECT_TRUE(builtinFlakePicture(3).isNull());
    EXPECT_EQ(flakeTransparentColor(QStringLiteral("无"), builtinFlakePicture(0)), 0u);
    EXPECT_EQ(flakeTransparentColor(QStringLiteral("255abc"), builtinFlakePicture(0)), 255u);
}

constexpr QRgb kFlakeRed = qRgb(220, 0, 0);

struct SnowRuns : EffectsFixture {
    // One flake picture from a file: red with a blue corner pixel that 自动获取 keys out.
    SnowRequest request(int flakes = 1)
    {
        QImage flake = solid(4, 4, kFlakeRed);
        flake.setPixel(0, 0, qRgb(0, 0, 255));
        EXPECT_TRUE(folder.write(QStringLiteral("flake.png"), encodePng(flake)));
        SnowRequest r;
        r.flakeCount = QString::number(flakes);
        r.startMin = r.startMax = QStringLiteral("0");
        r.flakeType = 3;
        r.customFlakePath = folder.file(QStringLiteral("flake.png"));
        r.transparency = QStringLiteral("自动获取");
        r.smallestWidth = r.largestWidth = QStringLiteral("4");
        r.frames = QStringLiteral("4");
        r.delayMs = QStringLiteral("70");
        r.placement = QStringLiteral("帧列表后");
        r.seed = 11;
        return r;
    }
    // A vertical path: the flake moves down from frame to frame, or starts again at the top.
    void vertical() { host.effectsState().snowPaths = {column(1, 1, 161, 20)}; }
    // Frames from..to each show the flake one path point further than the frame before.
    void expectFlakeMovesAlongThePath(int from, int to)
    {
        // The rows of the path's points on the main board.
        std::vector<int> rows;
        for (const QPoint p : host.effectsState().snowPaths[0])
            rows.push_back(int(float(p.y()) / (float(kSnowPathBoardSize.height()) / float(kHeight))));
        std::optional<size_t> previous;
        for (int n = from; n <= to; ++n) {
            const int top = boxOf(picture(n), kFlakeRed).top();
            const auto at = std::find(rows.begin(), rows.end(), top);
            ASSERT_NE(at, rows.end()) << "frame " << n << " top " << top;
            const size_t index = size_t(at - rows.begin());
            if (previous) {
                EXPECT_EQ(index, (*previous + 1) % rows.size()) << "frame " << n;
            }
            previous = index;
        }
    }
};

TEST_F(SnowRuns, WithoutAPathNothingHappens)
{
    bool started = false;
    EXPECT_FALSE(addSnowEffect(host, request(), [&] { started = true; }));
    EXPECT_EQ(messages(), QStringList{"请先在左画板上绘制雪花下落的路线"});
    EXPECT_FALSE(started);
    EXPECT_EQ(store.count(), 0);
}

TEST_F(SnowRuns, AppendedFramesShowTheFlakeMovingDownItsPath)
{
    vertical();
    host.boardState.canvases.mainBoard.setBackgroundColour(0x00FF00);
    host.boardState.canvases.mainBoard.clear();
    bool started = false;
    ASSERT_TRUE(ran(addSnowEffect(host, request(), [&] { started = true; })));
    EXPECT_TRUE(started);
    EXPECT_EQ(messages(), QStringList{"添加完毕"});
    ASSERT_EQ(store.count(), 4);
    EXPECT_EQ(delays(), (std::vector<int>{70, 70, 70, 70}));
    expectFlakeMovesAlongThePath(1, 4);
    // Over the board's picture, the corner keyed out.
    const QImage first = picture(1);
    const QRect flake = boxOf(first, kFlakeRed);
    EXPECT_EQ(flake.size(), QSize(4, 4));
    EXPECT_EQ(first.pixel(flake.topLeft()), qRgb(0, 255, 0));
    EXPECT_EQ(first.pixel(0, kHeight - 1), qRgb(0, 255, 0));
}

TEST_F(SnowRuns, TransparencyNoneDrawsTheWholeRectangle)
{
    vertical();
    SnowRequest r = request();
    r.transparency = QStringLiteral("无");
    ASSERT_TRUE(ran(addSnowEffect(host, r)));
    const QImage first = picture(1);
    const QRect flake = boxOf(first, kFlakeRed);
    EXPECT_EQ(first.pixel(flake.topLeft()), qRgb(0, 0, 255)); // the corner drawn
}

TEST_F(SnowRuns, LayOverGivesEveryFrameOneStepAndTheStepTime)
{
    vertical();
    makeFrames({40, 500, 30, 100}, 1);
    SnowRequest r = request();
    r.placement = QStringLiteral("附加到选中帧及后面帧");
    r.frames = QStringLiteral("5");
    ASSERT_TRUE(ran(addSnowEffect(host, r)));
    // Frame 1 untouched; frames 2–4 one step each and 70 ms, none split; the fourth and
    // fifth steps appended on the last frame's picture.
    EXPECT_EQ(delays(), (std::vector<int>{40, 70, 70, 70, 70, 70}));
    EXPECT_EQ(picture(1), plain(baseColour(1)));
    expectFlakeMovesAlongThePath(2, 6); // every step moves the flakes on
    for (const int n : {2, 3, 4})
        EXPECT_EQ(picture(n).pixel(kWidth - 1, 0), baseColour(n)) << n;
    for (const int n : {5, 6})
        EXPECT_EQ(picture(n).pixel(kWidth - 1, 0), baseColour(4)) << n;
}

// Boxes that make no run are refused with a message before it starts; a flake file that
// is no picture is found out by the run, which loads it off the window's thread and ends
// failed with one message. Either way the frames are left alone.
TEST_F(SnowRuns, RefusedOrFailedRunsLeaveTheFramesAlone)
{
    vertical();
    const struct {
        const char* name;
        std::function<void(SnowRequest&)> change;
        int selectedRow;
        bool started; // the run started (and failed)
        const char* message;
    } cases[] = {
        {"no row for insert after", [](SnowRequest& r) { r.placement = QStringLiteral("选中帧后"); }, -1, false,
         "请在帧列表选择要添加的位置"},
        {"no custom file", [](SnowRequest& r) { r.customFlakePath.clear(); }, -1, false, "请选择自定义的雪花图片"},
        {"not a picture",
         [this](SnowRequest& r) {
             EXPECT_TRUE(folder.write(QStringLiteral("bad.png"), "not a png"));
             r.customFlakePath = folder.file(QStringLiteral("bad.png"));
         },
         -1, true, "无法读取图片：bad.png"},
        {"lay-over without a step time",
         [](SnowRequest& r) {
             r.placement = QStringLiteral("附加到选中帧及后面帧");
             r.delayMs = QStringLiteral("0");
         },
         0, false, "请输入大于0的毫秒数"},
    };
    makeFrames({100});
    const std::vector<FrameRecord> before = store.frameList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->shown.clear();
        host.list.setCurrentRow(c.selectedRow);
        SnowRequest r = request();
        c.change(r);
        std::optional<JobOutcome> outcome;
        const bool started = addSnowEffect(host, r, {}, [&](JobOutcome o) { outcome = o; });
        EXPECT_EQ(started, c.started);
        if (started) {
            ASSERT_TRUE(waitForJobs(jobs()));
            EXPECT_EQ(outcome, JobOutcome::failed);
        }
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(store.frameList(), before);
    }
}

// A frame of many large flakes takes long to draw: 进度条1 counts the flakes drawn, so it
// moves within the first frame, and a stop ends the run within the frame, keeping none
// of it.
TEST_F(SnowRuns, AFrameOfManyFlakesMovesTheBarAndAStopEndsItWithinTheFrame)
{
    vertical();
    makeFrames({100});
    SnowRequest r = request(100000);
    r.smallestWidth = r.largestWidth = QStringLiteral("100");
    r.frames = QStringLiteral("2");
    std::optional<JobOutcome> outcome;
    ASSERT_TRUE(addSnowEffect(host, r, {}, [&](JobOutcome o) { outcome = o; }));
    ASSERT_TRUE(whileRunning([&] { return !progress.empty() && progress.back().value > 0; }));
    EXPECT_EQ(progress.back().frames, 1) << "the bar moved before the first frame was written";
    QElapsedTimer stopping;
    stopping.start();
    jobs().stop();
    ASSERT_TRUE(ran(true));
    // Within a flake or two, not at the frame's end: a whole frame here takes seconds (tens
    // of them in a sanitizer build), and the bound leaves room for a loaded machine.
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_EQ(outcome, JobOutcome::stopped);
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(host.list.rowCount(), 1);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(SnowRuns, InsertAfterPutsTheFramesAfterTheSelectedOne)
{
    vertical();
    makeFrames({100, 100, 100}, 0);
    SnowRequest r = request();
    r.placement = QStringLiteral("选中帧后");
    r.frames = QStringLiteral("2");
    ASSERT_TRUE(ran(addSnowEffect(host, r)));
    ASSERT_EQ(store.count(), 5);
    EXPECT_EQ(delays(), (std::vector<int>{100, 70, 70, 100, 100}));
    EXPECT_EQ(picture(4), plain(baseColour(2)));
    EXPECT_FALSE(boxOf(picture(2), kFlakeRed).isEmpty());
}

using SnowDialog = EffectsFixture;

TEST_F(SnowDialog, OpensWithItsDefaults)
{
    host.boardState.canvases.mainBoard.setBackgroundColour(0x123456);
    for (const int row : {-1, 0}) {
        SCOPED_TRACE(row);
        if (row >= 0)
            makeFrames({100}, row);
        std::unique_ptr<SnowEffectDialog> dialog(openSnowEffectDialog(host));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "动态显示图片效果添加");
        EXPECT_EQ(dialog->size(), QSize(413, 394));
        EXPECT_EQ(dialog->placementBox()->currentText(), row < 0 ? "帧列表后" : "附加到选中帧及后面帧");
        const SnowRequest r = dialog->request();
        EXPECT_EQ(r.flakeCount, "100");
        EXPECT_EQ(dialog->speedBox()->text(), "2");
        EXPECT_EQ(r.startMin, "-10");
        EXPECT_EQ(r.startMax, "100");
        EXPECT_EQ(dialog->typeBox()->currentText(), "类型1");
        EXPECT_EQ(r.smallestWidth, "3");
        EXPECT_EQ(r.largestWidth, "40");
        EXPECT_EQ(r.transparency, "自动获取");
        EXPECT_EQ(r.frames, "10");
        EXPECT_EQ(r.delayMs, "100");
        EXPECT_EQ(r.background, 0x123456u);
        EXPECT_EQ(dialog->pathBoard()->size(), kSnowPathBoardSize);
    }
}

TEST_F(SnowDialog, AStrokeKeptBecomesAPathAndTheBoardIsCleared)
{
    std::unique_ptr<SnowEffectDialog> dialog(openSnowEffectDialog(host));
    SnowPathBoard* board = dialog->pathBoard();
    QTest::mousePress(board, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseMove(board, QPoint(40, 60));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 60), board->mapToGlobal(QPointF(40, 60)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(board, &move);
    QTest::mouseRelease(board, Qt::LeftButton, {}, QPoint(40, 60));
    // Moving after the release draws nothing.
    QMouseEvent after(QEvent::MouseMove, QPointF(90, 90), board->mapToGlobal(QPointF(90, 90)), Qt::NoButton,
                      Qt::NoButton, {});
    QCoreApplication::sendEvent(board, &after);
    EXPECT_EQ(board->canvas().pixel(40, 30), 0u);
    EXPECT_EQ(board->canvas().pixel(80, 80), 0xFFFFFFu);

    dialog->speedBox()->setText(QStringLiteral("10"));
    dialog->keepPathButton()->click();
    ASSERT_EQ(host.effectsState().snowPaths.size(), 1);
    EXPECT_EQ(host.effectsState().snowPaths[0], column(1, 1, 41, 10));
    EXPECT_EQ(board->canvas().pixel(40, 30), 0xFFFFFFu);
    // Nothing drawn: no path kept.
    dialog->keepPathButton()->click();
    EXPECT_EQ(host.effectsState().snowPaths.size(), 1);
    // Paths outlive the window.
    dialog.reset();
    QPointer<SnowEffectDialog> again = openSnowEffectDialog(host);
    again->addButton()->click();
    ASSERT_TRUE(waitForJobs(host.coreState.jobs));
    EXPECT_EQ(messages(), QStringList{"添加完毕"});
    EXPECT_EQ(store.count(), 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(again);
}

TEST_F(SnowDialog, FlakeTypesPreviewOrAskForAFile)
{
    auto dialogs = std::make_unique<FakeFileDialogs>();
    FakeFileDialogs* files = dialogs.get();
    host.coreState.fileDialogs = std::move(dialogs);
    host.coreState.commonDialog = std::make_unique<CommonDialog>(*host.coreState.fileDialogs);
    std::unique_ptr<SnowEffectDialog> dialog(openSnowEffectDialog(host));

    dialog->chooseFlakeType(2);
    EXPECT_EQ(dialog->largestBox()->text(), "30");
    EXPECT_EQ(dialog->transparentPicker()->colour(), 0xEEEEF9u);
    EXPECT_EQ(dialog->transparencyBox()->currentText(), "自动获取"); // the preview is no change
    const Canvas& board = dialog->pathBoard()->canvas();
    EXPECT_EQ(board.pixel(0, 0), 0u);                    // previewed on black
    EXPECT_EQ(board.pixel(50 + 15, 50 + 17), 0xFFFFFFu); // the flake's centre
    // Drawing again starts from a white board.
    QTest::mousePress(dialog->pathBoard(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(board.pixel(0, 0), 0xFFFFFFu);

    files->answers = {QStringLiteral("/pictures/flake.png"), std::nullopt};
    dialog->typeBox()->setCurrentIndex(3);
    dialog->chooseFlakeType(3);
    EXPECT_EQ(dialog->customFlakePath(), "/pictures/flake.png");
    EXPECT_EQ(dialog->request().flakeType, 3);
    dialog->chooseFlakeType(3);
    EXPECT_EQ(dialog->customFlakePath(), "");

    dialog->transparentPicker()->pick(0x00FF00);
    EXPECT_EQ(dialog->transparencyBox()->currentText(), "65280");

    dialog->framesBox()->setText(QStringLiteral("25"));
    QTest::mouseClick(dialog->framesBox(), Qt::LeftButton);
    EXPECT_EQ(dialog->framesBox()->text(), "");
}

TEST_F(SnowDialog, AddShowsItIsBusyAndClosesAfterARun)
{
    QPointer<SnowEffectDialog> dialog = openSnowEffectDialog(host);
    dialog->addButton()->click();
    ASSERT_TRUE(dialog); // no path yet
    EXPECT_EQ(dialog->addButton()->text(), "添加");

    host.effectsState().snowPaths = {column(1, 1, 100, 5)};
    dialog->placementBox()->setCurrentText(QStringLiteral("选中帧后"));
    dialog->addButton()->click();
    ASSERT_TRUE(dialog); // refused: no selected row
    EXPECT_EQ(dialog->addButton()->text(), "添加中…");

    dialog->placementBox()->setCurrentText(QStringLiteral("帧列表后"));
    dialog->framesBox()->setText(QStringLiteral("3"));
    dialog->addButton()->click();
    ASSERT_TRUE(waitForJobs(host.coreState.jobs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(store.count(), 3);
}

} // namespace
