// SPDX-License-Identifier: GPL-3.0-or-later
// What every effect's 添加 knows before it starts (how many frames, about how many
// bytes) and the runs refused for it; and every effect's run as a job off the window's
// thread: 进度条1 moves from the first frame, frame commands wait meanwhile, a stop keeps
// the frames made until then, the first failed write ends the run with one message, and
// the rows always follow the frames.
#include "effects/colour_text_effect.h"
#include "effects/effect_run.h"
#include "effects/effects_fixture.h"
#include "effects/picture_motion_effect.h"
#include "effects/snow_effect.h"
#include "effects/typing_effect.h"
#include "support/held_job.h"

#include <QThread>

#include <algorithm>

namespace {

const QString kLayOver = QStringLiteral("附加到选中帧及后面帧");
const QString kAppend = QStringLiteral("帧列表后");

struct RunCase;

struct EffectBounds : EffectsFixture {
    void SetUp() override
    {
        EffectsFixture::SetUp();
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(qRgb(200, 0, 0));
        ASSERT_TRUE(folder.write(QStringLiteral("p.png"), encodePng(picture)));
        host.effectsState().snowPaths = {QList<QPoint>{QPoint(1, 1), QPoint(1, 3), QPoint(1, 5)}};
    }
    MotionRequest motion(const QString& frames, const QString& totalMs = QStringLiteral("1000"))
    {
        MotionRequest r;
        r.path = folder.file(QStringLiteral("p.png"));
        r.x = r.y = QStringLiteral("5");
        r.frames = frames;
        r.totalMs = totalMs;
        r.placement = QStringLiteral("帧列表后");
        return r;
    }
    TypingRequest typing(const QString& text, const QString& speed, const QString& placement)
    {
        TypingRequest r;
        r.text = text;
        r.speedMs = speed;
        r.letterSpacing = QStringLiteral("1");
        r.lineSpacing = QStringLiteral("4");
        r.fontSize = QStringLiteral("9");
        r.fontName = QStringLiteral("宋体");
        r.placement = placement;
        return r;
    }
    ColourTextRequest colours(int count, const QString& delay, const QString& placement)
    {
        ColourTextRequest r;
        r.text = QStringLiteral("变");
        r.delayMs = delay;
        r.fontSize = QStringLiteral("9");
        r.fontName = QStringLiteral("宋体");
        r.placement = placement;
        for (int i = 0; i < count; ++i)
            r.colours << QString::number(i);
        return r;
    }
    SnowRequest snow(const QString& frames, const QString& delay, const QString& placement)
    {
        SnowRequest r;
        r.flakeCount = QStringLiteral("3");
        r.startMin = r.startMax = QStringLiteral("0");
        r.transparency = QStringLiteral("无");
        r.smallestWidth = r.largestWidth = QStringLiteral("4");
        r.frames = frames;
        r.delayMs = delay;
        r.placement = placement;
        r.seed = 3;
        return r;
    }
    // Two frames of 100 ms, frame 2 selected; nothing said, nothing drawn on 进度条1.
    void reset()
    {
        ASSERT_TRUE(store.clearFrameStore());
        host.list.rows.clear();
        prompts->shown.clear();
        progress.clear();
        makeFrames({100, 100}, 1);
    }
    bool addRun(const RunCase& c, std::optional<JobOutcome>& outcome);
    // One row per frame, each showing its frame's number, delay and mark; every frame
    // readable.
    void expectRowsFollowTheFrames()
    {
        ASSERT_EQ(host.list.rowCount(), store.count());
        for (int n = 1; n <= store.count(); ++n) {
            const FakeFrameList::Row& row = host.list.rows[size_t(n - 1)];
            EXPECT_EQ(row.number, QString::number(n));
            EXPECT_EQ(row.delay, QString::number(store.frame(n).delayMs));
            EXPECT_EQ(row.mark, QString::number(store.frame(n).mark));
            EXPECT_FALSE(picture(n).isNull()) << "frame " << n;
        }
        // Blocks written for frames the run did not put in went back: the file ends with
        // the last frame's block.
        EXPECT_TRUE(waitUntil([&] { return !store.reclaimPending(); }));
        EXPECT_EQ(store.fileLength().value_or(-1), store.usedEnd());
    }
};

TEST_F(EffectBounds, RunsBeyondABoundAreRefusedBeforeAnythingIsAdded)
{
    const QString tooManyFrames = QStringLiteral("这次要添加 %1 帧，超过了一次最多可添加的 10000 帧，没有添加。");
    const QString tooManyCopies = QStringLiteral("这次要添加的帧超过了一次最多可添加的 10000 帧，没有添加。");
    const QString stepTooLong = QStringLiteral("每帧 %1 毫秒超过了最长的 600000 毫秒，没有添加。");
    const QString sharedTooLong =
        QStringLiteral("显示速度 99999999999 毫秒分成 %1 帧，每帧超过了最长的 600000 毫秒，没有添加。");
    struct Case {
        const char* name;
        std::function<bool(FakeEffectsHost&)> run;
        QString message;
    };
    const std::vector<Case> cases = {
        {"picture motion with a million frames",
         [this](FakeEffectsHost& h) { return addPictureMotionEffect(h, motion(QStringLiteral("1000000"))); },
         tooManyFrames.arg(1000000)},
        {"picture motion whose frames last too long",
         [this](FakeEffectsHost& h) {
             return addPictureMotionEffect(h, motion(QStringLiteral("1"), QStringLiteral("2000000000")));
         },
         stepTooLong.arg(2000000000)},
        // A time past the int range is named as typed, and shared out as it is.
        {"typing laid over at a speed past the int range",
         [this](FakeEffectsHost& h) {
             return addTypingEffect(h, typing(QStringLiteral("ab"), QStringLiteral("99999999999"), kLayOver));
         },
         stepTooLong.arg(QStringLiteral("99999999999"))},
        {"picture motion of 10 frames in a time past the int range",
         [this](FakeEffectsHost& h) {
             return addPictureMotionEffect(h, motion(QStringLiteral("10"), QStringLiteral("99999999999")));
         },
         sharedTooLong.arg(10)},
        {"picture motion of 10000 frames in a time past the int range",
         [this](FakeEffectsHost& h) {
             return addPictureMotionEffect(h, motion(QStringLiteral("10000"), QStringLiteral("99999999999")));
         },
         sharedTooLong.arg(10000)},
        {"typing laid over at a speed of two thousand million",
         [this](FakeEffectsHost& h) {
             return addTypingEffect(h, typing(QStringLiteral("ab"), QStringLiteral("2000000000"), kLayOver));
         },
         stepTooLong.arg(2000000000)},
        {"typing laid over 10 ms frames at the longest step: copies of the last frame past the bound",
         [this](FakeEffectsHost& h) {
             return addTypingEffect(h, typing(QStringLiteral("abc"), QStringLiteral("600000"), kLayOver));
         },
         tooManyCopies},
        {"typing a text longer than the bound",
         [this](FakeEffectsHost& h) {
             return addTypingEffect(h, typing(QString(10001, QLatin1Char('x')), QStringLiteral("50"), kAppend));
         },
         tooManyFrames.arg(10001)},
        {"colour text with too many colours",
         [this](FakeEffectsHost& h) { return addColorTextEffect(h, colours(10001, QStringLiteral("50"), kAppend)); },
         tooManyFrames.arg(10001)},
        {"colour text laid over with too long a delay",
         [this](FakeEffectsHost& h) { return addColorTextEffect(h, colours(2, QStringLiteral("700000"), kLayOver)); },
         stepTooLong.arg(700000)},
        {"snow with too many frames",
         [this](FakeEffectsHost& h) {
             return addSnowEffect(h, snow(QStringLiteral("20000"), QStringLiteral("50"), kAppend));
         },
         tooManyFrames.arg(20000)},
        {"snow laid over for more steps than the bound",
         [this](FakeEffectsHost& h) {
             return addSnowEffect(h, snow(QStringLiteral("10005"), QStringLiteral("50"), kLayOver));
         },
         tooManyCopies},
    };
    makeFrames({10, 10}, 0);
    const std::vector<FrameRecord> before = store.frameList();
    const qint64 length = *store.fileLength();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->shown.clear();
        EXPECT_FALSE(c.run(host));
        EXPECT_EQ(messages(), QStringList{c.message});
        EXPECT_EQ(store.frameList(), before);
        EXPECT_EQ(store.fileLength(), length);
        EXPECT_FALSE(jobs().busy());
    }
}

TEST_F(EffectBounds, TheRefusalNamesTheFramesTheBytesAndTheFreeSpace)
{
    struct Case {
        EffectPlan plan;
        std::optional<qint64> freeBytes;
        QString message;
    } cases[] = {
        {{10000, 0, qint64(100) << 20, false}, qint64(1) << 30, {}},
        {{10001, 0, 0, false}, {}, QStringLiteral("这次要添加 10001 帧，超过了一次最多可添加的 10000 帧，没有添加。")},
        {{10001, 0, 0, true}, {}, QStringLiteral("这次要添加的帧超过了一次最多可添加的 10000 帧，没有添加。")},
        {{10, 5, (qint64(4) << 30) + 1, false},
         qint64(100) << 30,
         QStringLiteral("这次要添加约 4097 MB 的帧数据，超过了一次最多可添加的 4096 MB，没有添加。")},
        {{300, 0, qint64(3000) << 20, false},
         qint64(2500) << 20,
         QStringLiteral("这次要添加约 3000 MB 的帧数据，帧文件所在的磁盘只剩 2500 MB 可用，没有添加。")},
        {{300, 0, qint64(3000) << 20, false}, std::nullopt, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(effectPlanRefusal(c.plan, c.freeBytes), c.message) << c.message.toStdString();
    // The bytes a run adds: a board's BMP and separator per new frame.
    EXPECT_EQ(planNewFrames(10, boardFrameBytes(kWidth, kHeight)).bytes, 10 * (54 + 360 * 60 + 8));
}

// One run of each effect kind, and lay-over runs of the two that have them: what they
// add to two frames of 100 ms with frame 2 selected (a lay-over run appends past it).
struct RunCase {
    const char* name;
    std::function<bool(EffectBounds&, const EffectEnded&)> start;
    int frames; // what the whole run adds
};

bool EffectBounds::addRun(const RunCase& c, std::optional<JobOutcome>& outcome)
{
    outcome.reset();
    return c.start(*this, [&outcome](JobOutcome o) { outcome = o; });
}

std::vector<RunCase> runCases(const QString& count = QStringLiteral("6"))
{
    return {
        {"picture motion",
         [count](EffectBounds& t, const EffectEnded& ended) {
             return addPictureMotionEffect(t.host, t.motion(count), ended);
         },
         count.toInt()},
        {"typing",
         [count](EffectBounds& t, const EffectEnded& ended) {
             return addTypingEffect(
                 t.host, t.typing(QString(count.toInt(), QLatin1Char('a')), QStringLiteral("50"), kAppend), ended);
         },
         count.toInt()},
        {"typing laid over",
         [count](EffectBounds& t, const EffectEnded& ended) {
             return addTypingEffect(
                 t.host, t.typing(QString(count.toInt(), QLatin1Char('a')), QStringLiteral("100"), kLayOver), ended);
         },
         count.toInt() - 1},
        {"colour text",
         [count](EffectBounds& t, const EffectEnded& ended) {
             return addColorTextEffect(t.host, t.colours(count.toInt(), QStringLiteral("50"), kAppend), ended);
         },
         count.toInt()},
        {"snow",
         [count](EffectBounds& t, const EffectEnded& ended) {
             return addSnowEffect(t.host, t.snow(count, QStringLiteral("50"), kAppend), {}, ended);
         },
         count.toInt()},
        {"snow laid over",
         [count](EffectBounds& t, const EffectEnded& ended) {
             return addSnowEffect(t.host, t.snow(count, QStringLiteral("100"), kLayOver), {}, ended);
         },
         count.toInt() - 1},
    };
}

// A whole run: 进度条1 starts at 0 of the run's size and is empty again at the end, frame
// commands say in the status bar that they wait while it goes, the rows follow the frames
// after every change, and "添加完毕" ends it.
TEST_F(EffectBounds, EveryEffectRunsAsAJobWhileFrameCommandsWait)
{
    QStringList status;
    jobs().setStatusSink([&](const QString& text) { status << text; });
    for (const RunCase& c : runCases()) {
        SCOPED_TRACE(c.name);
        reset();
        bool refusedMeanwhile = false;
        host.rows.onRowWritten = [&] {
            if (jobs().busy())
                refusedMeanwhile = framesBusyFor(host.coreState);
        };
        std::optional<JobOutcome> outcome;
        ASSERT_TRUE(addRun(c, outcome));
        EXPECT_TRUE(jobs().busy());
        ASSERT_TRUE(waitForJobs(jobs()));
        host.rows.onRowWritten = nullptr;
        EXPECT_EQ(outcome, JobOutcome::done);
        EXPECT_TRUE(refusedMeanwhile);
        EXPECT_EQ(status.value(status.size() - 1), QStringLiteral("正在添加效果帧，请等它完成后再试"));
        EXPECT_EQ(store.count() - 2, c.frames);
        EXPECT_EQ(messages(), QStringList{QStringLiteral("添加完毕")});
        ASSERT_GE(progress.size(), 2u);
        EXPECT_EQ(progress.front().value, 0);
        EXPECT_GT(progress.front().maximum, 0);
        EXPECT_EQ(progress.back().value, 0) << "back to empty";
        EXPECT_GT(progress.back().maximum, 0);
        expectRowsFollowTheFrames();
    }
}

// A stop asked midway (here once the first frame is written) ends the run there: the
// frames made so far stay, the rows follow them, and nothing is said.
TEST_F(EffectBounds, AStoppedRunKeepsTheFramesMadeSoFar)
{
    for (const RunCase& c : runCases()) {
        SCOPED_TRACE(c.name);
        reset();
        const std::vector<FrameRecord> before = store.frameList();
        host.rows.onRowWritten = [&] { jobs().stop(); };
        std::optional<JobOutcome> outcome;
        ASSERT_TRUE(addRun(c, outcome));
        ASSERT_TRUE(waitForJobs(jobs()));
        host.rows.onRowWritten = nullptr;
        EXPECT_EQ(outcome, JobOutcome::stopped);
        EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
        // One frame made: added, or drawn over in place.
        EXPECT_LE(store.count() - 2, 1);
        EXPECT_NE(store.frameList(), before);
        expectRowsFollowTheFrames();
    }
}

// The first write that fails (as on a full disk) ends the run: one message naming the
// reason, no "添加完毕", the frames written before it kept.
TEST_F(EffectBounds, TheFirstFailedWriteEndsTheRunWithOneMessage)
{
    for (const RunCase& c : runCases()) {
        SCOPED_TRACE(c.name);
        reset();
        // Every write from the second frame on fails.
        bool failing = false;
        host.rows.onRowWritten = [&] {
            if (!std::exchange(failing, true))
                store.byteFileForTest().failReadOrWrite(0);
        };
        std::optional<JobOutcome> outcome;
        ASSERT_TRUE(addRun(c, outcome));
        ASSERT_TRUE(waitForJobs(jobs()));
        host.rows.onRowWritten = nullptr;
        store.byteFileForTest().failReadOrWrite(-1);
        ASSERT_TRUE(failing);
        EXPECT_EQ(outcome, JobOutcome::failed);
        ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages().front().startsWith(QStringLiteral("写入帧文件失败：")))
            << messages().front().toStdString();
        EXPECT_LE(store.count() - 2, 1);
        expectRowsFollowTheFrames();
    }
}

// 进度条1 moves with the first frames, not only at the end: here each of the first two
// frames takes a while to write, as on a slow disk, and the bar shows them meanwhile.
// Whenever the window looks, the rows are as many as the frames.
TEST_F(EffectBounds, ProgressMovesFromTheFirstFrame)
{
    for (const RunCase& c : runCases(QStringLiteral("12"))) {
        SCOPED_TRACE(c.name);
        reset();
        int written = 0;
        host.rows.onRowWritten = [&] {
            if (++written <= 2)
                QThread::msleep(60);
        };
        std::optional<JobOutcome> outcome;
        ASSERT_TRUE(addRun(c, outcome));
        ASSERT_TRUE(waitForJobs(jobs()));
        host.rows.onRowWritten = nullptr;
        EXPECT_EQ(outcome, JobOutcome::done);
        const int end = store.count();
        const bool movedBeforeTheEnd = std::any_of(progress.begin(), progress.end(), [end](const Progress& p) {
            return p.value > 0 && p.value < p.maximum && p.frames < end;
        });
        EXPECT_TRUE(movedBeforeTheEnd);
        for (const Progress& p : progress)
            EXPECT_EQ(p.rows, p.frames);
    }
}

// The main window closing stops a run and waits for it: nothing is said, and the rows
// follow the frames that were made.
TEST_F(EffectBounds, TheWindowClosingStopsARun)
{
    for (const RunCase& c : runCases(QStringLiteral("50"))) {
        SCOPED_TRACE(c.name);
        reset();
        std::optional<JobOutcome> outcome;
        ASSERT_TRUE(addRun(c, outcome));
        jobs().stopAndWait();
        EXPECT_FALSE(jobs().busy());
        EXPECT_EQ(outcome, JobOutcome::stopped);
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_LT(store.count() - 2, c.frames);
        expectRowsFollowTheFrames();
    }
}

// While another job runs, 添加 does nothing and the status bar says why.
TEST_F(EffectBounds, AnotherJobUnderWayRefusesARunInTheStatusBar)
{
    QStringList status;
    jobs().setStatusSink([&](const QString& text) { status << text; });
    std::optional<HeldJob> save(std::in_place, jobs(), QStringLiteral("保存动画"));
    ASSERT_TRUE(save->started());
    for (const RunCase& c : runCases()) {
        SCOPED_TRACE(c.name);
        std::optional<JobOutcome> outcome;
        EXPECT_FALSE(addRun(c, outcome));
        EXPECT_EQ(status.value(status.size() - 1), QStringLiteral("正在保存动画，请等它完成后再试"));
        EXPECT_TRUE(messages().isEmpty());
    }
    save.reset();
    EXPECT_EQ(store.count(), 0);
}

} // namespace
