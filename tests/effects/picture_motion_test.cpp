// SPDX-License-Identifier: GPL-3.0-or-later
// The picture motion effect: where the picture lies in each frame for the fifteen ways,
// and runs over a real frame store.
#include "effects/effect_picture_size.h"
#include "effects/effects_fixture.h"
#include "effects/picture_motion_effect.h"
#include "support/png_chunks.h"

#include <QTimer>
#include <QtEndian>

#include <array>
#include <map>

namespace {

TEST(MotionBoxes, FirstNextToLastAndFinalFrameOfEveryWay)
{
    // A 40 × 20 picture anchored at (100, 80) in 4 frames: steps of 10 and 5.
    struct Case {
        MotionMode mode;
        MotionBox first, beforeLast, last;
    };
    const Case cases[] = {
        {MotionMode::scaleTopDown, {100, 80, 40, 5}, {100, 80, 40, 15}, {100, 80, 40, 20}},
        {MotionMode::scaleBottomUp, {100, 75, 40, 5}, {100, 65, 40, 15}, {100, 60, 40, 20}},
        {MotionMode::scaleLeftRight, {100, 80, 10, 20}, {100, 80, 30, 20}, {100, 80, 40, 20}},
        {MotionMode::scaleRightLeft, {90, 80, 10, 20}, {70, 80, 30, 20}, {60, 80, 40, 20}},
        {MotionMode::scaleFromTopLeft, {100, 80, 10, 5}, {100, 80, 30, 15}, {100, 80, 40, 20}},
        {MotionMode::scaleFromTopRight, {90, 80, 10, 5}, {70, 80, 30, 15}, {60, 80, 40, 20}},
        {MotionMode::scaleFromBottomLeft, {100, 75, 10, 5}, {100, 65, 30, 15}, {100, 60, 40, 20}},
        {MotionMode::scaleFromBottomRight, {90, 75, 10, 5}, {70, 65, 30, 15}, {60, 60, 40, 20}},
        {MotionMode::slideRight, {70, 80, 40, 20}, {90, 80, 40, 20}, {100, 80, 40, 20}},
        {MotionMode::slideDown, {100, 65, 40, 20}, {100, 75, 40, 20}, {100, 80, 40, 20}},
        {MotionMode::slideLeft, {90, 80, 40, 20}, {70, 80, 40, 20}, {60, 80, 40, 20}},
        {MotionMode::slideUp, {100, 75, 40, 20}, {100, 65, 40, 20}, {100, 60, 40, 20}},
        // The centred ways move an edge by half a step a frame, truncated each time.
        {MotionMode::scaleWidthCentred, {95, 80, 10, 20}, {85, 80, 30, 20}, {80, 80, 40, 20}},
        {MotionMode::scaleHeightCentred, {100, 77, 40, 5}, {100, 71, 40, 15}, {100, 70, 40, 20}},
        {MotionMode::scaleAllSides, {95, 77, 10, 5}, {85, 71, 30, 15}, {80, 70, 40, 20}},
    };
    ASSERT_EQ(std::size(cases), motionModes().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(motionModes()[size_t(c.mode)].control);
        const std::vector<MotionBox> boxes = motionFrameBoxes(c.mode, 100, 80, 40, 20, 4);
        ASSERT_EQ(boxes.size(), 4u);
        EXPECT_EQ(boxes[0], c.first);
        EXPECT_EQ(boxes[2], c.beforeLast);
        EXPECT_EQ(boxes[3], c.last);
    }
}

TEST(MotionBoxes, HalfStepsTruncateTowardZeroOnBothSides)
{
    std::vector<qint64> lefts;
    for (const MotionBox& b : motionFrameBoxes(MotionMode::scaleWidthCentred, 100, 0, 50, 10, 10))
        lefts.push_back(b.left);
    EXPECT_EQ(std::vector<qint64>(lefts.begin(), lefts.begin() + 3), (std::vector<qint64>{97, 94, 91}));
    lefts.clear();
    for (const MotionBox& b : motionFrameBoxes(MotionMode::scaleWidthCentred, 0, 0, 50, 10, 10))
        lefts.push_back(b.left);
    EXPECT_EQ(std::vector<qint64>(lefts.begin(), lefts.begin() + 3), (std::vector<qint64>{-2, -4, -6}));
    // One frame: the picture whole at its final place; no frames for N <= 0.
    EXPECT_EQ(motionFrameBoxes(MotionMode::scaleFromBottomLeft, 0, 200, 100, 100, 1),
              (std::vector<MotionBox>{{0, 100, 100, 100}}));
    EXPECT_TRUE(motionFrameBoxes(MotionMode::scaleTopDown, 0, 0, 100, 100, 0).empty());
    EXPECT_TRUE(motionFrameBoxes(MotionMode::scaleTopDown, 0, 0, 100, 100, -3).empty());
}

TEST(MotionBoxes, PresetsAnchorToTheBoardsCornersEdgesAndCentre)
{
    const std::map<QString, QPoint> expected = {
        {"左上角", {0, 0}},     {"右上角", {301, 0}},   {"左下角", {0, 201}},     {"右下角", {301, 201}},
        {"水平中心", {150, 0}}, {"垂直中心", {0, 100}}, {"画板中心", {150, 100}},
    };
    for (const QString& item : motionPresetItems()) {
        SCOPED_TRACE(item.toStdString());
        const std::optional<QPoint> p = motionPresetPoint(item, 301, 201);
        if (expected.contains(item))
            EXPECT_EQ(p, expected.at(item));
        else
            EXPECT_FALSE(p);
    }
}

struct PictureMotion : EffectsFixture {
    static constexpr QRgb kPicture = qRgb(200, 30, 60);
    static constexpr Colour kBackground = 0x00FF00;

    void SetUp() override
    {
        EffectsFixture::SetUp();
        host.boardState.canvases.mainBoard.resize(300, 200);
        createWorkBoards(host.boardState.canvases);
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(kPicture);
        ASSERT_TRUE(folder.write(QStringLiteral("p.png"), encodePng(picture)));
    }
    MotionRequest request(MotionMode mode, const char* x = "0", const char* y = "0")
    {
        MotionRequest r;
        r.path = folder.file(QStringLiteral("p.png"));
        r.x = QString::fromUtf8(x);
        r.y = QString::fromUtf8(y);
        r.frames = QStringLiteral("10");
        r.totalMs = QStringLiteral("1000");
        r.backgroundColour = kBackground;
        r.placement = QStringLiteral("帧列表后");
        r.mode = mode;
        return r;
    }
    // Rows of column x that show the picture.
    int pictureRows(const QImage& image, int x)
    {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += image.pixel(x, y) == kPicture;
        return rows;
    }
};

constexpr int kLargeSide = 7000;
constexpr QRgb kLargeColour = qRgb(30, 120, 220);

// A PNG of 7000 × 7000 pixels of one colour, made once: its rows deflated straight into
// the file (an image writer takes seconds over it).
const QByteArray& largePng()
{
    static const QByteArray png = [] {
        QByteArray header(13, '\0');
        qToBigEndian<quint32>(kLargeSide, header.data());
        qToBigEndian<quint32>(kLargeSide, header.data() + 4);
        header[8] = 8; // bits per channel
        header[9] = 2; // RGB
        const char rgb[] = {char(qRed(kLargeColour)), char(qGreen(kLargeColour)), char(qBlue(kLargeColour))};
        const QByteArray row = QByteArray(1, '\0') + QByteArray(rgb, 3).repeated(kLargeSide); // no filter
        const QByteArray rows = row.repeated(kLargeSide);
        // qCompress: the length, then a zlib stream as IDAT holds it.
        const QByteArray deflated = qCompress(rows, 1).mid(4);
        return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", deflated)
               + pngChunk("IEND", {});
    }();
    return png;
}

// A picture of 7000 × 7000 is loaded by the run, off the window's thread: a timer of no
// interval keeps ticking meanwhile, 进度条1 moves before the first frame, and a stop asked
// during the load ends the run at once, with nothing added.
TEST_F(PictureMotion, ALargePictureLoadsWhileTheWindowAnswers)
{
    ASSERT_TRUE(folder.write(QStringLiteral("large.png"), largePng()));
    MotionRequest r = request(MotionMode::scaleTopDown);
    r.path = folder.file(QStringLiteral("large.png"));
    r.frames = QStringLiteral("3");
    int ticksWhileLoading = 0;
    qint64 longestPause = 0;
    qint64 loadMs = 0; // until the first frame
    QElapsedTimer sinceStart;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (jobs().busy() && store.count() == 0) {
            ++ticksWhileLoading;
            loadMs = sinceStart.elapsed();
        }
        longestPause = std::max(longestPause, sinceTick.restart());
    });
    sinceStart.start();
    sinceTick.start();
    ticker.start();
    ASSERT_TRUE(ran(addPictureMotionEffect(host, r)));
    ticker.stop();
    EXPECT_EQ(messages(), QStringList{"添加完毕"});
    ASSERT_EQ(store.count(), 3);
    EXPECT_EQ(picture(3).pixel(299, 199), kLargeColour);
    EXPECT_GT(ticksWhileLoading, 10);
    EXPECT_LT(longestPause, 1000) << "the window was held up"; // the 100 ms goal is bench/job_pauses
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const Progress& p) {
        return p.value > 0 && p.frames == 0;
    })) << "进度条1 stood still while the picture loaded";

    // Stopped early in its load: the run ends without decoding the rest. (The bound is
    // relative: in a sanitizer build on a busy machine, giving back the memory of the
    // half-decoded picture alone can take a few hundred milliseconds.)
    ASSERT_TRUE(store.clearFrameStore());
    prompts->shown.clear();
    progress.clear();
    std::optional<JobOutcome> outcome;
    ASSERT_TRUE(addPictureMotionEffect(host, r, [&](JobOutcome o) { outcome = o; }));
    ASSERT_TRUE(whileRunning([&] { return !progress.empty() && progress.back().value > 0; }));
    QElapsedTimer stopping;
    stopping.start();
    jobs().stop();
    ASSERT_TRUE(ran(true));
    EXPECT_LT(stopping.elapsed(), loadMs / 2) << "a whole load took " << loadMs << " ms";
    EXPECT_EQ(outcome, JobOutcome::stopped);
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(PictureMotion, DefaultRunGrowsThePictureDownOverTenFrames)
{
    host.boardState.canvases.compositeBoard.setPixel(299, 199, 0x123456);
    ASSERT_TRUE(ran(addPictureMotionEffect(host, request(MotionMode::scaleTopDown))));
    EXPECT_TRUE(messages().contains(QStringLiteral("添加完毕")));
    ASSERT_EQ(store.count(), 10);
    EXPECT_EQ(delays(), std::vector<int>(10, 100));
    EXPECT_EQ(pictureRows(picture(1), 50), 10);
    EXPECT_EQ(pictureRows(picture(9), 50), 90);
    EXPECT_EQ(pictureRows(picture(10), 50), 100);
    EXPECT_EQ(picture(1).pixel(250, 150), toQRgb(kBackground));
    EXPECT_EQ(host.boardState.document.placementPoint, QPoint(0, 0));
    // The frames are composed on a board of the run's own.
    EXPECT_EQ(host.boardState.canvases.compositeBoard.pixel(299, 199), 0x123456u);
}

TEST_F(PictureMotion, FinalFrameShowsNothingOfTheFrameBefore)
{
    // Sliding right: frame 9 lies 20 px left of the final place.
    ASSERT_TRUE(ran(addPictureMotionEffect(host, request(MotionMode::slideRight, "50", "50"))));
    ASSERT_EQ(store.count(), 10);
    EXPECT_EQ(picture(9).pixel(40, 60), kPicture);
    EXPECT_EQ(picture(10).pixel(40, 60), toQRgb(kBackground));
    EXPECT_EQ(picture(10).pixel(50, 60), kPicture);
    EXPECT_EQ(picture(10).pixel(249, 149), kPicture);
}

TEST_F(PictureMotion, BoardPictureBackgroundAndInsertBeforeTheSelectedFrame)
{
    makeFrames({100, 100, 100}, 2);
    host.boardState.canvases.compositeBoard.setPixel(299, 199, 0x123456);
    MotionRequest r = request(MotionMode::slideUp, "0", "200");
    r.colourBackground = false;
    r.frames = QStringLiteral("4");
    r.placement = QStringLiteral("选中帧前");
    ASSERT_TRUE(ran(addPictureMotionEffect(host, r)));
    ASSERT_EQ(store.count(), 7);
    EXPECT_EQ(delays(), (std::vector<int>{100, 100, 250, 250, 250, 250, 100}));
    for (int n = 3; n <= 6; ++n)
        EXPECT_EQ(fromQRgb(picture(n).pixel(299, 199)), 0x123456u) << "frame " << n;
    EXPECT_EQ(picture(7).pixel(0, 0), baseColour(3));
    // Sliding up to P as the bottom-left corner: the final picture ends on row 199.
    EXPECT_EQ(pictureRows(picture(6), 0), 100);
    EXPECT_EQ(picture(6).pixel(0, 199), kPicture);
}

// Boxes that make no run are refused with a message before it starts; a file that is no
// picture is found out by the run, which loads it off the window's thread and ends failed
// with one message. Either way nothing is added.
TEST_F(PictureMotion, RefusedOrFailedRunsSayWhyAndAddNothing)
{
    ASSERT_TRUE(folder.write(QStringLiteral("bad.png"), QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
    // A valid picture of more pixels than the program decodes (one bit a pixel here).
    QImage huge(12000, 9000, QImage::Format_Mono);
    huge.fill(1);
    ASSERT_TRUE(folder.write(QStringLiteral("huge.png"), encodePng(huge)));
    struct Case {
        const char* name;
        std::function<void(MotionRequest&)> change;
        int selectedRow;
        bool started; // the run started (and failed)
        const char* message;
    };
    const Case cases[] = {
        {"no picture", [](MotionRequest& r) { r.path.clear(); }, -1, false, "请指定要添加的图片"},
        {"before a row without a row", [](MotionRequest& r) { r.placement = QStringLiteral("选中帧前"); }, -1, false,
         "请在帧列表选择要插入的位置"},
        {"no frames", [](MotionRequest& r) { r.frames = QStringLiteral("0"); }, -1, false, "请输入大于0的帧数"},
        {"fewer than no frames", [](MotionRequest& r) { r.frames = QStringLiteral("-3"); }, -1, false,
         "请输入大于0的帧数"},
        {"a negative time", [](MotionRequest& r) { r.totalMs = QStringLiteral("-1000"); }, -1, false,
         "请输入大于0的毫秒数"},
        {"a file that is no picture", [this](MotionRequest& r) { r.path = folder.file(QStringLiteral("bad.png")); }, -1,
         true, "无法读取图片：bad.png"},
        {"a file that is not there", [this](MotionRequest& r) { r.path = folder.file(QStringLiteral("gone.png")); }, -1,
         true, "无法读取图片：gone.png"},
        {"a picture too large", [this](MotionRequest& r) { r.path = folder.file(QStringLiteral("huge.png")); }, -1,
         true, "图片太大：huge.png（12000×9000）。图片最多 67108864 像素，宽和高都不超过 32768。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->shown.clear();
        host.list.current = c.selectedRow;
        MotionRequest r = request(MotionMode::scaleAllSides);
        c.change(r);
        std::optional<JobOutcome> outcome;
        const bool started = addPictureMotionEffect(host, r, [&](JobOutcome o) { outcome = o; });
        EXPECT_EQ(started, c.started);
        if (started) {
            ASSERT_TRUE(waitForJobs(jobs()));
            EXPECT_EQ(outcome, JobOutcome::failed);
        }
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(store.count(), 0);
    }
}

TEST_F(PictureMotion, PicturesNarrowerThanTheFrameCountStillEndWhole)
{
    MotionRequest r = request(MotionMode::scaleAllSides, "150", "100");
    r.frames = QStringLiteral("300"); // steps of 0: the first 299 frames show no picture
    r.totalMs = QStringLiteral("300");
    ASSERT_TRUE(ran(addPictureMotionEffect(host, r)));
    ASSERT_EQ(store.count(), 300);
    EXPECT_EQ(picture(299).pixel(150, 100), toQRgb(kBackground));
    EXPECT_EQ(picture(300).pixel(50, 50), kPicture);
    EXPECT_EQ(picture(300).pixel(249, 149), kPicture);
}

TEST(EffectPictureSize, TooLargeNamesTheLimitJustPastIt)
{
    const qint64 maxFile = kMaxEffectPictureFileBytes;
    const struct {
        qint64 fileBytes;
        QSize size;
        bool tooLarge;
    } cases[] = {
        // Every pixel the program decodes, and one row more.
        {1000, QSize(8192, 8192), false},
        {1000, QSize(8192, 8193), true},
        // The widest and highest, and one pixel more.
        {1000, QSize(32768, 2048), false},
        {1000, QSize(32769, 1), true},
        {1000, QSize(1, 32769), true},
        // A header that does not say: decoding tells.
        {1000, QSize(), false},
        // The largest file read, and one byte more.
        {maxFile, QSize(), false},
        {maxFile + 1, QSize(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileBytes << " bytes, " << c.size.width() << "x" << c.size.height());
        const QString message = pictureTooLargeMessage(QStringLiteral("p.png"), c.fileBytes, c.size);
        EXPECT_EQ(!message.isEmpty(), c.tooLarge) << message.toStdString();
    }
    EXPECT_EQ(pictureTooLargeMessage(QStringLiteral("p.png"), maxFile + 1, QSize()),
              QStringLiteral("图片文件太大：p.png。图片文件最大 512MB。"));
}

} // namespace
