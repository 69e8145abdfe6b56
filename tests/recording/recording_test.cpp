// SPDX-License-Identifier: GPL-3.0-or-later
// Recording on the main timer with a scripted screen: duplicates, delays, limits,
// formats, the cursor and the status bar.
#include "recording/recorder.h"
#include "recording/recording_fixture.h"
#include "support/held_job.h"
#include "support/wait.h"

#include "codec/picture.h"

namespace {

const QImage A = solidPicture(40, 30, qRgb(200, 10, 10));
const QImage B = solidPicture(40, 30, qRgb(10, 200, 10));
const QImage C = solidPicture(40, 30, qRgb(10, 10, 200));

using Shown = FakeRecordingHost::Shown;

struct Recording : RecordingFixture {
    void start(const QString& rate = QStringLiteral("5"))
    {
        host.panel.rate = rate;
        toggleRecording(host);
        ASSERT_EQ(rec().recorderState, RecorderState::recording);
    }
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            tickLate(0);
    }
    std::vector<int> delays()
    {
        std::vector<int> out;
        for (const FrameRecord& r : store().frameList())
            out.push_back(r.delayMs);
        return out;
    }
    QImage framePicture(int n)
    {
        const auto bytes = store().readFramePicture(n);
        return bytes ? decodePicture(*bytes).value_or(QImage()) : QImage();
    }
    // The host was last told that a recording runs.
    bool recordingRuns() { return host.lastShown().state == RecorderState::recording; }
};

TEST_F(Recording, EqualCapturesAreDroppedAndTheirTimeGoesToTheNextFrame)
{
    source->screens = {A, A, A, B};
    start(QStringLiteral("5"));
    EXPECT_EQ(host.interval, 200);
    tick(4);
    EXPECT_EQ(store().count(), 2);
    EXPECT_EQ(delays(), (std::vector<int>{200, 600}));
    // Stored as JPEG, the panel's format unless the settings say otherwise.
    EXPECT_TRUE(store().readFramePicture(1)->startsWith("\xFF\xD8"));
    EXPECT_NEAR(qRed(framePicture(1).pixel(5, 5)), qRed(A.pixel(5, 5)), 4);
    EXPECT_EQ(host.status[1], QStringLiteral("帧数：2"));
    EXPECT_TRUE(host.status[2].startsWith(QStringLiteral("大小：")));
    EXPECT_TRUE(host.status[2].endsWith(QStringLiteral("Mb")));
    EXPECT_TRUE(host.status[0].startsWith(QStringLiteral("时长：0分")));
    // The first capture gives the board its size when the recording stops.
    EXPECT_NE(board().canvases.mainBoard.size(), A.size());
    toggleRecording(host);
    EXPECT_EQ(board().canvases.mainBoard.size(), A.size());
}

// Delays are the time that really passed, not the timer's interval: a recording plays
// back as long as it took, however late the ticks came. The first picture, taken at the
// press, stands for the first interval.
TEST_F(Recording, DelaysAddUpToTheTimeRecorded)
{
    source->screens = {A, B, B, C, A, B, C};
    start(QStringLiteral("60"));
    ASSERT_EQ(host.interval, 16);
    const qint64 started = nowMs;
    const qint64 lateness[] = {0, 30, 0, 5, 100, 0};
    for (qint64 late : lateness)
        tickLate(late);
    const qint64 recorded = nowMs - started;
    toggleRecording(host);
    // B's second capture folds its 46 ms into C.
    EXPECT_EQ(delays(), (std::vector<int>{16, 16, 62, 21, 116, 16}));
    qint64 total = 0;
    for (int d : delays())
        total += d;
    EXPECT_EQ(total, recorded + 16);

    // A pause adds nothing; the time after the resume counts from the resume.
    source->screens = {A, B, C};
    start(QStringLiteral("60"));
    tickLate(0);
    togglePause(host);
    nowMs += 10000;
    togglePause(host);
    tickLate(4);
    toggleRecording(host);
    EXPECT_EQ(delays(), (std::vector<int>{16, 16, 20}));
}

// The press takes the first picture itself: nothing waits for the timer's first tick.
TEST_F(Recording, TheFirstPictureIsTakenAtThePress)
{
    source->screens = {A, B};
    start(QStringLiteral("2秒"));
    EXPECT_EQ(source->grabs, 1);
    EXPECT_TRUE(host.timerRunning);
    EXPECT_EQ(host.interval, 2000);
    settle();
    ASSERT_EQ(store().count(), 1);
    EXPECT_EQ(delays(), (std::vector<int>{2000}));
    EXPECT_EQ(host.status[1], QStringLiteral("帧数：1"));
    nowMs += 1500; // stopped before the next tick: the frame keeps its interval
    toggleRecording(host);
    EXPECT_EQ(delays(), (std::vector<int>{2000}));
    EXPECT_EQ(source->grabs, 1);
    EXPECT_EQ(board().canvases.mainBoard.size(), A.size());
}

// Pictures still being encoded when a limit is reached are dropped, and the recording
// stops once.
TEST_F(Recording, ALimitReachedWhilePicturesAreInFlightTakesNoFurtherFrame)
{
    host.panel.frameLimit = QStringLiteral("2");
    source->screens = {A, B, C, A};
    // Held before the press, so that its capture cannot be finished before the ticks.
    rec().pipeline.holdWorkers(true);
    start(QStringLiteral("100"));
    for (int i = 0; i < 4; ++i) {
        nowMs += 10;
        recordingTick(host);
    }
    EXPECT_EQ(store().count(), 0); // all four in flight
    rec().pipeline.holdWorkers(false);
    rec().pipeline.waitAll();
    storeFinishedRecordedFrames(host);
    EXPECT_FALSE(recordingRuns());
    EXPECT_EQ(store().count(), 2);
    EXPECT_EQ(rec().pipeline.inFlight(), 0);
}

// When the workers are as far behind as memory allows, ticks take no picture; their
// time goes to the next frame and the user hears of it once.
TEST_F(Recording, FallingBehindLeavesCapturesOutButNotTheirTime)
{
    const QImage D = solidPicture(40, 30, qRgb(90, 90, 90));
    source->screens = {A};
    start(QStringLiteral("50")); // A, taken at the press
    settle();
    rec().pipeline.holdWorkers(true);
    const int capacity = rec().pipeline.capacity();
    // B, then C until the pipeline is full; D once it has room again.
    source->screens = {B};
    for (int i = 1; i < capacity; ++i)
        source->screens.push_back(C);
    source->screens.push_back(D);
    for (int i = 0; i < capacity + 3; ++i) {
        nowMs += 20;
        recordingTick(host);
    }
    EXPECT_EQ(source->grabs, 1 + capacity);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_FALSE(host.notices[0].isEmpty());
    rec().pipeline.holdWorkers(false);
    rec().pipeline.waitAll();
    tickLate(0); // the three ticks left out and this one: 80 ms, taken by D
    toggleRecording(host);
    EXPECT_EQ(delays(), (std::vector<int>{20, 20, 20, 20 * (capacity - 2) + 80}));
    EXPECT_EQ(host.notices.size(), 1u);
}

TEST_F(Recording, StoredFramesTakeThePanelsFormat)
{
    struct Case {
        int format;
        const char* magic;
    };
    for (const Case& c : {Case{0, "BM"}, Case{1, "BM"}, Case{2, "\xFF\xD8"}, Case{5, "\x89PNG"}}) {
        SCOPED_TRACE(c.format);
        host.panel.format = c.format;
        source->screens = {A, B};
        start();
        tick(2);
        toggleRecording(host);
        ASSERT_EQ(store().count(), 2);
        EXPECT_TRUE(store().readFramePicture(2)->startsWith(c.magic));
        if (c.format != 2) { // lossless formats keep every pixel
            EXPECT_EQ(framePicture(2).pixel(5, 5) & 0xffffff, B.pixel(5, 5) & 0xffffff);
        }
    }
}

TEST_F(Recording, EveryRecordingStartsWithNoTimeCarriedOver)
{
    source->screens = {A, A, A};
    start();
    tick(3); // one frame, 400 ms pending
    toggleRecording(host);
    source->screens = {B};
    start();
    tick();
    EXPECT_EQ(delays(), (std::vector<int>{200}));
}

TEST_F(Recording, LimitsStopTheRecordingOnce)
{
    struct Case {
        const char* name;
        const char* frames;
        const char* size;
        int format;
        int side;
        int expectedFrames;
    };
    // 600 × 600 as BMP is 1.03 MB: a 1 MB limit is reached by the first frame.
    const Case cases[] = {
        {"frame limit", "2", "不限", 2, 40, 2},
        {"size limit", "不限", "1", 0, 600, 1},
        {"both at once", "1", "1", 0, 600, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.panel.frameLimit = QString::fromUtf8(c.frames);
        host.panel.sizeLimit = QString::fromUtf8(c.size);
        host.panel.format = c.format;
        source->screens = {solidPicture(c.side, c.side, qRgb(1, 2, 3)), solidPicture(c.side, c.side, qRgb(4, 5, 6)),
                           solidPicture(c.side, c.side, qRgb(7, 8, 9))};
        start();
        tick(3);
        EXPECT_FALSE(recordingRuns()); // a second stop would have started it again
        EXPECT_EQ(rec().recorderState, RecorderState::idle);
        EXPECT_FALSE(host.timerRunning);
        EXPECT_EQ(store().count(), c.expectedFrames);
    }
}

TEST_F(Recording, SizeTextIsRoundedToTwoDecimals)
{
    host.panel.format = 0;
    // 300 × 400 BMP: 360,054 bytes, three frames 1,080,162 bytes = 1.03 MB.
    source->screens = {solidPicture(300, 400, qRgb(1, 1, 1)), solidPicture(300, 400, qRgb(2, 2, 2)),
                       solidPicture(300, 400, qRgb(3, 3, 3))};
    start();
    tick(3);
    EXPECT_EQ(host.status[1], QStringLiteral("帧数：3"));
    EXPECT_EQ(host.status[2], QStringLiteral("大小：1.03Mb"));
}

TEST_F(Recording, CursorIsDrawnWithItsTipOnThePointerUnlessTheBoardIsRecorded)
{
    host.panel.format = 0;
    host.panel.cursor = true;
    const QImage white = solidPicture(60, 60, qRgb(255, 255, 255));
    source->pointer = QPoint(20, 30);
    source->screens = {white};
    start();
    tick();
    ASSERT_EQ(store().count(), 1);
    const QImage withCursor = framePicture(1);
    EXPECT_EQ(withCursor.pixel(20, 30) & 0xffffff, 0u); // the arrow's black tip
    EXPECT_EQ(withCursor.pixel(19, 30) & 0xffffff, 0xffffffu);
    EXPECT_EQ(withCursor.pixel(50, 10) & 0xffffff, 0xffffffu);
    // The pointer moved over an unchanged screen: a new frame.
    source->pointer = QPoint(40, 40);
    tick();
    EXPECT_EQ(store().count(), 2);
    toggleRecording(host);

    rec().recordBoardOnly = true; // 录本画板
    start();
    tick();
    EXPECT_EQ(framePicture(1).pixel(40, 40) & 0xffffff, 0xffffffu);
}

// Pixels that differ only under the drawn cursor give the same frame bytes: no new frame,
// its time goes to the next one.
TEST_F(Recording, AChangeTheCursorCoversIsNoNewFrame)
{
    host.panel.format = 0;
    host.panel.cursor = true;
    const QImage white = solidPicture(60, 60, qRgb(255, 255, 255));
    QImage dotUnderTip = white;
    dotUnderTip.setPixel(20, 30, qRgb(255, 0, 0));
    source->pointer = QPoint(20, 30);
    source->screens = {white, dotUnderTip, solidPicture(60, 60, qRgb(0, 255, 0))};
    start();
    tick(3);
    EXPECT_EQ(store().count(), 2);
    EXPECT_EQ(delays(), (std::vector<int>{200, 400}));
}

TEST_F(Recording, AFailedSnapshotStoresNothingButItsTimeCounts)
{
    source->screens = {QImage(), A};
    start();
    tick(2);
    ASSERT_EQ(store().count(), 1);
    EXPECT_EQ(delays(), (std::vector<int>{400}));
    EXPECT_EQ(board().canvases.mainBoard.size(), A.size());
}

TEST_F(Recording, AFailedStoreEndsTheRecordingAfterOneMessage)
{
    host.panel.format = 0;
    source->screens = {A, B, C};
    start();
    settle();
    ASSERT_EQ(store().count(), 1);
    // The store's file is gone: writing B fails. Its message box lets the timer fire.
    int reported = 0;
    store().setErrorReporter([&](const QString&) {
        ++reported;
        tick();
    });
    store().closeAndDelete();
    tick();
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    EXPECT_EQ(host.lastShown(), shownNow());
    tick(); // the timer has stopped with the recording: nothing more is tried
    EXPECT_EQ(reported, 1);
}

// Every frame of a recording has the first one's size, whatever the screen gives later:
// a larger picture is cut, a smaller one lies on the board's background colour; with the
// cursor as without it.
TEST_F(Recording, EveryFrameHasTheFirstCapturesSize)
{
    const QImage larger = solidPicture(60, 50, qRgb(1, 2, 3));
    const QImage smaller = solidPicture(20, 10, qRgb(4, 5, 6));
    const QRgb background = qRgb(0, 90, 160);
    board().canvases.mainBoard.setBackgroundColour(fromQRgb(background));
    for (const bool cursor : {false, true}) {
        SCOPED_TRACE(cursor);
        host.panel.format = 0;
        host.panel.cursor = cursor;
        source->pointer = QPoint(200, 200); // the arrow lies outside every picture
        source->screens = {A, larger, smaller};
        start();
        tick(2);
        toggleRecording(host);
        EXPECT_EQ(board().canvases.mainBoard.size(), A.size());
        ASSERT_EQ(store().count(), 3);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(framePicture(n).size(), A.size()) << "frame " << n;
        EXPECT_EQ(framePicture(2).pixel(39, 29) & 0xffffff, larger.pixel(0, 0) & 0xffffff);
        EXPECT_EQ(framePicture(3).pixel(19, 9) & 0xffffff, smaller.pixel(0, 0) & 0xffffff);
        EXPECT_EQ(framePicture(3).pixel(20, 9) & 0xffffff, background & 0xffffff);
        EXPECT_EQ(framePicture(3).pixel(39, 29) & 0xffffff, background & 0xffffff);
    }
}

// A picked window that moves and changes its size: its picture keeps its place in the
// frame, which keeps the first size; what lies off the window or off the screen is the
// board's background colour.
TEST_F(Recording, APickedWindowKeepsTheFirstSizeWhereverItGoes)
{
    QImage screen(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.setPixel(x, y, qRgb(x, y, 77));
    source->screens = {screen};
    const ScreenWindow w = 42;
    source->windows[w] = QRect(20, 30, 50, 40);
    const QRgb background = qRgb(0, 90, 160);
    board().canvases.mainBoard.setBackgroundColour(fromQRgb(background));
    rec().captureWindow = w;
    rec().sourceKind = CaptureSourceKind::Window;
    host.panel.format = 5; // png: every pixel as it was
    start();
    const QRect places[] = {
        QRect(60, 50, 50, 40),   // moved
        QRect(70, 50, 80, 60),   // larger
        QRect(60, 50, 30, 20),   // smaller
        QRect(180, 140, 50, 40), // partly off the screen
        QRect(-30, -10, 50, 40), // off the screen's top-left
    };
    for (const QRect& place : places) {
        source->windows[w] = place;
        tick();
    }
    toggleRecording(host);
    ASSERT_EQ(store().count(), 6);
    EXPECT_EQ(board().canvases.mainBoard.size(), QSize(50, 40));
    std::vector<QRect> where = {QRect(20, 30, 50, 40)};
    where.insert(where.end(), std::begin(places), std::end(places));
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const QImage frame = framePicture(n);
        ASSERT_EQ(frame.size(), QSize(50, 40));
        const QRect window = where[size_t(n - 1)];
        for (int y = 0; y < 40; y += 3)
            for (int x = 0; x < 50; x += 3) {
                const QPoint on = window.topLeft() + QPoint(x, y);
                const bool shown = window.contains(on) && screen.rect().contains(on);
                const QRgb expected = shown ? screen.pixel(on) : background;
                ASSERT_EQ(frame.pixel(x, y) & 0xffffff, expected & 0xffffff) << x << "," << y;
            }
    }
}

TEST_F(Recording, FramesAddedMeanwhileGiveWayToTheNextRecordedFrame)
{
    source->screens = {A, B, C};
    start();
    settle();
    ASSERT_TRUE(store().addFrame(encodeBmp(C), 0, false, 50));
    ASSERT_TRUE(store().addFrame(encodeBmp(C), 0, false, 50));
    tick();
    ASSERT_EQ(store().count(), 2);
    EXPECT_EQ(delays(), (std::vector<int>{200, 200}));
    // Frames deleted meanwhile: the next frame still goes at the end.
    store().deleteFrame(1);
    store().deleteFrame(1);
    tick();
    EXPECT_EQ(store().count(), 1);
}

TEST_F(Recording, StartClearsTheFramesAndStopShowsTheFirst)
{
    ASSERT_TRUE(store().addFrame(encodeBmp(C), 0, false, 50));
    source->screens = {A, B};
    start();
    EXPECT_EQ(store().count(), 0);
    EXPECT_EQ(host.lastShown().state, RecorderState::recording); // pausing is possible
    tick(2);
    toggleRecording(host);
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    EXPECT_EQ(host.lastShown(), (Shown{RecorderState::idle, false, CaptureSourceKind::FullScreen}));
    EXPECT_EQ(host.coreState.currentFrame, 1);
    EXPECT_EQ(host.rows.rowCount(), 2);
}

TEST_F(Recording, RefusedWhileAJobRuns)
{
    const HeldJob held(host.coreState.jobs, QStringLiteral("保存动画"), &host.coreState.frameStore);
    ASSERT_TRUE(held.started());
    toggleRecording(host);
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(host.timerRunning);
}

TEST_F(Recording, PauseStopsTheTimerAndTheSoundRecorder)
{
    source->screens = {A, A, B};
    host.panel.sound = true;
    togglePause(host); // nothing runs: nothing happens
    EXPECT_FALSE(rec().paused);
    EXPECT_TRUE(host.shown.empty());
    start();
    tick();
    togglePause(host);
    EXPECT_EQ(host.lastShown(), (Shown{RecorderState::recording, true, CaptureSourceKind::FullScreen}));
    EXPECT_FALSE(host.timerRunning);
    EXPECT_TRUE(rec().soundRecorder.paused);
    EXPECT_EQ(rec().recorderState, RecorderState::recording);
    togglePause(host);
    EXPECT_EQ(host.lastShown(), (Shown{RecorderState::recording, false, CaptureSourceKind::FullScreen}));
    EXPECT_TRUE(host.timerRunning);
    EXPECT_EQ(host.interval, 200);
    EXPECT_FALSE(rec().soundRecorder.paused);
    tick(2);
    EXPECT_EQ(delays(), (std::vector<int>{200, 400})); // the pause added nothing
}

TEST_F(Recording, TheWindowGoesAwayOnlyWhenAskedAndComesBackAtTheEnd)
{
    struct Case {
        const char* name;
        bool minimiseWhileRecording, boardOnly, userMinimises;
        int minimised, restored;
    };
    const Case cases[] = {
        {"minimise while recording", true, false, false, 1, 1},
        {"the board is recorded", true, true, false, 0, 0},
        {"kept in place", false, false, false, 0, 0},
        {"minimised by hand meanwhile", false, false, true, 0, 1},
    };
    source->screens = {A};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.minimiseCount = host.restoreCount = 0;
        rec().minimiseWhileRecording = c.minimiseWhileRecording;
        rec().recordBoardOnly = c.boardOnly;
        start();
        EXPECT_EQ(host.visible, c.minimised == 0);
        host.minimised = c.userMinimises;
        toggleRecording(host);
        EXPECT_EQ(host.minimiseCount, c.minimised);
        EXPECT_EQ(host.restoreCount, c.restored);
        EXPECT_TRUE(host.visible);
        EXPECT_FALSE(host.minimised);
        EXPECT_FALSE(rec().minimisedForRecording);
    }
}

// The first picture waits until the window manager has taken the program's windows off
// the screen, and for one that never does, no longer than the bound; a stop meanwhile
// takes no picture at all. The main window is told to settle minimised only once the
// first picture is taken (it may show again in the task bar then), or once the windows
// are gone when a pause holds the picture back; a stop restores it instead.
TEST_F(Recording, TheFirstPictureWaitsForTheWindowsToLeave)
{
    enum class Meanwhile { nothing, stop, pause };
    struct Case {
        const char* name;
        std::vector<ScreenWindow> sentAway;
        int looksBeforeGone; // -1: never gone
        Meanwhile meanwhile;
        int pictures;
        std::vector<int> settledAfterPictures;
    };
    const Case cases[] = {
        {"gone at once", {0x1234, 0x5678}, 0, Meanwhile::nothing, 1, {1}},
        {"gone after three looks", {0x1234, 0x5678}, 3, Meanwhile::nothing, 1, {1}},
        {"never gone", {0x1234, 0x5678}, -1, Meanwhile::nothing, 1, {1}},
        {"stopped while waiting", {0x1234, 0x5678}, 3, Meanwhile::stop, 0, {}},
        {"paused while waiting", {0x1234, 0x5678}, 3, Meanwhile::pause, 0, {0}},
        {"none sent away", {}, 0, Meanwhile::nothing, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->screens = {A};
        source->grabs = 0;
        source->windowLooks = 0;
        source->looksBeforeWindowsGo = c.looksBeforeGone;
        host.windowsSentAway = c.sentAway;
        host.settledAfterPictures.clear();
        rec().minimiseWhileRecording = true;
        host.timerStarts.clear();
        start();
        const qint64 pressed = nowMs;
        if (c.looksBeforeGone == 0) {
            EXPECT_EQ(source->grabs, 1) << "taken at the press";
        } else {
            EXPECT_EQ(source->grabs, 0) << "taken while the windows still show";
            EXPECT_TRUE(host.timerStarts.empty());
            EXPECT_TRUE(host.settledAfterPictures.empty()) << "settled while the windows still show";
        }
        if (c.meanwhile == Meanwhile::stop) {
            toggleRecording(host);
            const int looks = source->windowLooks;
            QTest::qWait(30);
            EXPECT_EQ(source->windowLooks, looks) << "still watching after the stop";
        } else if (c.meanwhile == Meanwhile::pause) {
            togglePause(host);
            ASSERT_TRUE(waitUntil([&] { return !host.settledAfterPictures.empty(); }));
            EXPECT_EQ(source->windowLooks, c.looksBeforeGone + 1);
            EXPECT_TRUE(host.timerStarts.empty()) << "the timer runs while paused";
            // The resume starts the timer; its first tick takes the first picture.
            togglePause(host);
            EXPECT_EQ(host.timerStarts.size(), 1u);
            host.timerStarts.clear();
        } else if (c.looksBeforeGone < 0) {
            ASSERT_TRUE(waitUntil([&] { return source->windowLooks > 5; }));
            EXPECT_EQ(source->grabs, 0);
            nowMs = pressed + kMostWaitForWindowsMs; // the window manager had its time
            ASSERT_TRUE(waitUntil([&] { return source->grabs > 0; }));
        } else if (c.looksBeforeGone > 0) {
            ASSERT_TRUE(waitUntil([&] { return source->grabs > 0; }));
            EXPECT_EQ(source->windowLooks, c.looksBeforeGone + 1);
        }
        EXPECT_EQ(source->grabs, c.pictures);
        EXPECT_EQ(host.timerStarts.size(), size_t(c.pictures)) << "the timer runs from the first picture";
        EXPECT_EQ(host.settledAfterPictures, c.settledAfterPictures);
        if (rec().recordingOpen)
            toggleRecording(host);
        EXPECT_EQ(store().count(), c.pictures);
    }
}

TEST(CaptureInterval, TextsGiveMilliseconds)
{
    struct Case {
        const char* text;
        int ms;
    };
    const Case cases[] = {
        {"5", 200},  {"3", 333},  {"100", 10}, {"2秒", 2000}, {"0.5秒", 500}, {"2.5", 500},
        {"", 1},     {"-3", 1},   {"自定", 1}, {"0秒", 1},    {"5000", 1},    {"1e12秒", kMaxCaptureIntervalMs},
        {"1e12", 1}, {"-2秒", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readCaptureInterval(QString::fromUtf8(c.text)), c.ms) << c.text;
}

TEST(CaptureLimit, TextsGiveLimits)
{
    EXPECT_EQ(readLimit(QStringLiteral("不限")), 0);
    EXPECT_EQ(readLimit(QStringLiteral("1000")), 1000);
    EXPECT_EQ(readLimit(QStringLiteral("-5")), 0);
    EXPECT_EQ(readLimit(QStringLiteral("1e99")), std::numeric_limits<int>::max());
}

} // namespace
