// SPDX-License-Identifier: GPL-3.0-or-later
// What every effect's 添加 knows before it starts (how many frames, about how many
// bytes), the runs refused for it, and a run that goes: 进度条1 moves, the window's events
// get through, and a stop leaves the frames made until then with the rows following them.
#include "effects/colour_text_effect.h"
#include "effects/effect_run.h"
#include "effects/effects_fixture.h"
#include "effects/picture_motion_effect.h"
#include "effects/snow_effect.h"
#include "effects/typing_effect.h"

namespace {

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
};

const QString kLayOver = QStringLiteral("附加到选中帧及后面帧");
const QString kAppend = QStringLiteral("帧列表后");

TEST_F(EffectBounds, RunsBeyondABoundAreRefusedBeforeAnythingIsAdded)
{
    const QString tooManyFrames = QStringLiteral("这次要添加 %1 帧，超过了一次最多可添加的 10000 帧，没有添加。");
    const QString tooManyCopies = QStringLiteral("这次要添加的帧超过了一次最多可添加的 10000 帧，没有添加。");
    const QString stepTooLong = QStringLiteral("每帧 %1 毫秒超过了最长的 600000 毫秒，没有添加。");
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
        EXPECT_FALSE(host.coreState.longLoopRunning);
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

// Every effect: 进度条1 counts the frames written and goes back to 0, the events get through
// while the run goes, and a stop asked meanwhile ends the run with the frames made so far,
// the rows following them and no "添加完毕".
TEST_F(EffectBounds, ARunLetsEventsThroughAndStopsWhenAsked)
{
    struct Case {
        const char* name;
        std::function<bool(FakeEffectsHost&, const std::function<bool()>&)> run;
        int frames;   // what the whole run adds
        bool layOver; // (the steps go over frame 2 and past it)
    };
    const std::vector<Case> cases = {
        {"picture motion",
         [this](FakeEffectsHost& h, const std::function<bool()>& stop) {
             return addPictureMotionEffect(h, motion(QStringLiteral("6")), stop);
         },
         6, false},
        {"typing",
         [this](FakeEffectsHost& h, const std::function<bool()>& stop) {
             return addTypingEffect(h, typing(QStringLiteral("abcdef"), QStringLiteral("50"), kAppend), stop);
         },
         6, false},
        {"typing laid over",
         [this](FakeEffectsHost& h, const std::function<bool()>& stop) {
             return addTypingEffect(h, typing(QStringLiteral("abcdef"), QStringLiteral("100"), kLayOver), stop);
         },
         5, true},
        {"colour text",
         [this](FakeEffectsHost& h, const std::function<bool()>& stop) {
             return addColorTextEffect(h, colours(6, QStringLiteral("50"), kAppend), stop);
         },
         6, false},
        {"snow",
         [this](FakeEffectsHost& h, const std::function<bool()>& stop) {
             return addSnowEffect(h, snow(QStringLiteral("6"), QStringLiteral("50"), kAppend), {}, stop);
         },
         6, false},
        {"snow laid over",
         [this](FakeEffectsHost& h, const std::function<bool()>& stop) {
             return addSnowEffect(h, snow(QStringLiteral("6"), QStringLiteral("100"), kLayOver), {}, stop);
         },
         5, true},
    };
    for (const Case& c : cases) {
        for (const bool stopping : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (stopping ? ", stopped" : ""));
            ASSERT_TRUE(store.clearFrameStore());
            host.list.rows.clear();
            prompts->shown.clear();
            host.progress.clear();
            host.eventsLetThrough = 0;
            makeFrames({100, 100}, 1); // frame 2 selected: a lay-over run appends past it
            bool busyMeanwhile = false;
            host.onEvents = [&] {
                busyMeanwhile = host.coreState.longLoopRunning;
                return true;
            };
            bool stopAsked = false;
            const auto stop = [&] {
                if (stopping)
                    stopAsked = true; // as if Esc came with the first events
                return stopAsked;
            };
            EXPECT_TRUE(c.run(host, stop));
            EXPECT_GT(host.eventsLetThrough, 0);
            EXPECT_TRUE(busyMeanwhile) << "frame commands must wait while the run goes";
            EXPECT_FALSE(host.coreState.longLoopRunning);
            ASSERT_GE(host.progress.size(), 2u);
            EXPECT_GT(host.progress.front().second, 0);
            EXPECT_EQ(host.progress.back(), std::make_pair(0, host.progress.front().second)) << "back to empty";
            const int added = store.count() - 2;
            if (stopping) {
                EXPECT_GE(added, 0);
                EXPECT_LT(added, c.frames);
                EXPECT_FALSE(messages().contains(QStringLiteral("添加完毕")));
            } else {
                EXPECT_EQ(added, c.frames);
                EXPECT_EQ(messages(), QStringList{QStringLiteral("添加完毕")});
                EXPECT_GE(host.progress[host.progress.size() - 2].first, c.frames);
            }
            // The rows follow the frames as they are, stopped or not.
            EXPECT_EQ(host.list.rowCount(), store.count());
            for (int n = 1; n <= store.count(); ++n)
                EXPECT_FALSE(picture(n).isNull()) << "frame " << n;
        }
    }
}

TEST_F(EffectBounds, TheProgramClosingStopsARun)
{
    host.onEvents = [] { return false; };
    EXPECT_TRUE(addTypingEffect(host, typing(QStringLiteral("abcdef"), QStringLiteral("50"), kAppend)));
    EXPECT_EQ(store.count(), 1);
    EXPECT_TRUE(messages().isEmpty());
}

} // namespace
