// SPDX-License-Identifier: GPL-3.0-or-later
// The recording panel's options in section "录制设置", minimising while recording, the
// region overlay's band, and the main window as the recorder's host: what it shows of the
// recorder's state and what its panel tells the recorder.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "app/status_parts.h"
#include "export/export_host.h"
#include "recording/recorder.h"
#include "recording/recording_fixture.h"
#include "recording/recording_panel.h"
#include "recording/region_overlay.h"
#include "recording/sources.h"
#include "support/wait.h"

#include "codec/picture.h"
#include "core/settings.h"
#include "platform/gbk.h"
#include "platform/paced_timer.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QString kSection = QString::fromUtf8(kSectionRecording);

struct PanelOptions : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    std::shared_ptr<CaptureSource> capture = std::make_shared<NullCaptureSource>();
    std::unique_ptr<MainWindow> window;

    void open()
    {
        state->core.prompts = std::make_unique<FakePrompts>();
        state->recording.captureSource = capture;
        window = std::make_unique<MainWindow>(*state, folder.path());
        ASSERT_TRUE(window->ready());
    }
    QString stored(const char* key)
    {
        return Settings(folder.file(QStringLiteral("gifpz.ini"))).read(kSection, QString::fromUtf8(key));
    }
};

TEST_F(PanelOptions, DefaultsWhenTheFileHasNone)
{
    open();
    RecordingPanel& panel = *window->recordingPanel();
    EXPECT_EQ(panel.formatBox()->currentIndex(), 2);
    EXPECT_EQ(state->core.frameFormat, PictureFormat::jpeg);
    EXPECT_FALSE(panel.cursorCheck()->isChecked());
    EXPECT_FALSE(panel.loopCheck()->isChecked());
    EXPECT_EQ(panel.rateBox()->currentText(), QStringLiteral("3"));
    EXPECT_EQ(panel.frameLimitBox()->currentText(), QStringLiteral("不限"));
    EXPECT_EQ(panel.sizeLimitBox()->currentText(), QStringLiteral("512"));
    EXPECT_TRUE(window->menus().action(QStringLiteral("录制/录制时最小化"))->isChecked());
    EXPECT_EQ(panel.recordButton()->text(), QStringLiteral("录制(&L)"));
    EXPECT_EQ(panel.pauseButton()->text(), QStringLiteral("暂停(&T)"));
    EXPECT_FALSE(panel.pauseButton()->isEnabled());
    EXPECT_EQ(panel.playButton()->text(), QStringLiteral("播放(&B)"));
}

TEST_F(PanelOptions, ReadFromTheFileAndWrittenWhenChanged)
{
    {
        Settings settings(folder.file(QStringLiteral("gifpz.ini")));
        settings.write(kSection, QString::fromUtf8(kKeyRecordFormat), QStringLiteral("5"));
        settings.write(kSection, QString::fromUtf8(kKeyRecordCursor), QStringLiteral("真"));
        settings.write(kSection, QString::fromUtf8(kKeyFramesPerSecond), QStringLiteral("2秒"));
        settings.write(kSection, QString::fromUtf8(kKeyFrameLimit), QStringLiteral("100"));
        settings.write(kSection, QString::fromUtf8(kKeySizeLimit), QStringLiteral("7"));
    }
    open();
    RecordingPanel& panel = *window->recordingPanel();
    EXPECT_EQ(panel.formatBox()->currentIndex(), 5);
    EXPECT_TRUE(panel.cursorCheck()->isChecked());
    EXPECT_EQ(panel.rateBox()->currentText(), QStringLiteral("2秒"));
    EXPECT_EQ(panel.frameLimitBox()->currentText(), QStringLiteral("100"));
    EXPECT_EQ(panel.sizeLimitBox()->currentText(), QStringLiteral("7"));

    panel.cursorCheck()->click();
    EXPECT_EQ(stored(kKeyRecordCursor), QStringLiteral("假"));
    panel.loopCheck()->click();
    EXPECT_EQ(stored(kKeyLoopPlayback), QStringLiteral("真"));
    panel.formatBox()->setCurrentIndex(1);
    emit panel.formatBox()->activated(1);
    EXPECT_EQ(stored(kKeyRecordFormat), QStringLiteral("1"));
    EXPECT_EQ(state->core.frameFormat, PictureFormat::bmp);
    panel.rateBox()->setCurrentIndex(4);
    emit panel.rateBox()->activated(4);
    EXPECT_EQ(stored(kKeyFramesPerSecond), QStringLiteral("10"));
    panel.frameLimitBox()->setCurrentIndex(1);
    emit panel.frameLimitBox()->activated(1);
    EXPECT_EQ(stored(kKeyFrameLimit), QStringLiteral("5"));
    // The size limit and the board-only box are not saved.
    panel.sizeLimitBox()->setCurrentIndex(2);
    emit panel.sizeLimitBox()->activated(2);
    panel.boardOnlyCheck()->click();
    EXPECT_EQ(stored(kKeySizeLimit), QStringLiteral("7"));
    EXPECT_TRUE(state->recording.recordBoardOnly);

    window->menus().action(QStringLiteral("录制/录制时最小化"))->trigger();
    EXPECT_FALSE(window->menus().action(QStringLiteral("录制/录制时最小化"))->isChecked());
    EXPECT_EQ(stored(kKeyMinimizeWhileRecording), QStringLiteral("假"));
}

TEST_F(PanelOptions, TheWindowGoesAwayWhileRecordingAndComesBack)
{
    open();
    struct Case {
        const char* name;
        bool boardOnly;
        bool hidden;
    };
    for (const Case& c : {Case{"minimised", false, true}, Case{"board recorded", true, false}}) {
        window->show();
        window->recordingPanel()->boardOnlyCheck()->setChecked(c.boardOnly);
        toggleRecording(window->recordingHost());
        const bool away = window->isMinimized() || !window->isVisible();
        EXPECT_EQ(away, c.hidden) << c.name;
        toggleRecording(window->recordingHost());
        EXPECT_TRUE(window->isVisible()) << c.name;
        EXPECT_FALSE(window->isMinimized()) << c.name;
    }
}

// The panels the window has open leave the screen with it while it records, and come
// back with it.
TEST_F(PanelOptions, ThePanelsGoAwayWithTheWindowAndComeBackWithIt)
{
    open();
    window->show();
    QWidget* panels[] = {window->framePanel(), window->recordingPanel()};
    for (QWidget* panel : panels) {
        ASSERT_TRUE(panel);
        panel->show();
    }
    window->menus().action(QStringLiteral("格式/属性"))->trigger();
    QWidget* properties = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("属性设置") && w->isVisible())
            properties = w;
    ASSERT_TRUE(properties);
    toggleRecording(window->recordingHost());
    for (QWidget* panel : panels)
        EXPECT_FALSE(panel->isVisible()) << panel->objectName().toStdString();
    EXPECT_FALSE(properties->isVisible());
    toggleRecording(window->recordingHost());
    for (QWidget* panel : panels)
        EXPECT_TRUE(panel->isVisible()) << panel->objectName().toStdString();
    EXPECT_TRUE(properties->isVisible());
}

// What is typed into the panel's boxes is what the next recording uses, as typed, and
// it is not saved; starting the program writes none of the panel's keys.
TEST_F(PanelOptions, TypedTextsAreUsedAsTypedAndNotSaved)
{
    open();
    const QString ini = folder.file(QStringLiteral("gifpz.ini"));
    const auto fileText = [&] {
        QFile file(ini);
        return file.open(QIODevice::ReadOnly) ? fromGbk(file.readAll()) : QString();
    };
    RecordingPanel& panel = *window->recordingPanel();
    // The focus leaving the boxes the start-up filled, as it does once the window shows.
    for (QComboBox* box : {panel.rateBox(), panel.frameLimitBox(), panel.sizeLimitBox()})
        emit box->lineEdit()->editingFinished();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fileText().contains(QString::fromUtf8(kSectionRecording)))
        << "written at start-up: " << fileText().toStdString();
    RecordingHost& host = window->recordingHost();
    struct Case {
        const char* name;
        QComboBox* box;
        std::function<int()> used;
        int expected;
    };
    RecordingState& rec = state->recording;
    const Case cases[] = {
        {"size limit", panel.sizeLimitBox(), [&] { return rec.sizeLimitMb; }, 1},
        {"frame limit", panel.frameLimitBox(), [&] { return rec.frameLimit; }, 1},
        {"rate", panel.rateBox(), [&] { return rec.captureIntervalMs; }, 1000},
    };
    state->recording.minimiseWhileRecording = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.box->lineEdit()->clear();
        QTest::keyClicks(c.box->lineEdit(), QStringLiteral("1"));
        QTest::keyClick(c.box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(c.box->currentText(), QStringLiteral("1"));
        QCoreApplication::processEvents();
        toggleRecording(host);
        EXPECT_EQ(c.used(), c.expected);
        toggleRecording(host);
    }
    EXPECT_FALSE(fileText().contains(QString::fromUtf8(kSectionRecording)))
        << "typed texts saved: " << fileText().toStdString();
    // Choosing an item from the list still saves it.
    panel.rateBox()->showPopup();
    QAbstractItemView* list = panel.rateBox()->view();
    const QRect item = list->visualRect(list->model()->index(4, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(stored(kKeyFramesPerSecond), QStringLiteral("10"));
}

// The real window as the recorder's host, over a scripted screen.
struct WindowHost : PanelOptions {
    std::shared_ptr<FakeCaptureSource> screen = std::make_shared<FakeCaptureSource>();

    void SetUp() override
    {
        capture = screen;
        screen->screens = {solidPicture(40, 30, qRgb(200, 10, 10))};
        open();
        // Keep the window where it is while recording.
        state->recording.minimiseWhileRecording = false;
    }
    RecordingPanel& panel() { return *window->recordingPanel(); }
    RecordingHost& host() { return window->recordingHost(); }
    QAction* item(const char* path) { return window->menus().action(QString::fromUtf8(path)); }
    // Back to idle with one frame to play.
    void reset()
    {
        if (state->recording.recordingOpen)
            toggleRecording(host());
        if (state->recording.playbackOpen)
            togglePlayback(host());
        FrameStore& store = state->core.frameStore;
        if (store.count() == 0) {
            ASSERT_TRUE(store.addFrame(encodeBmp(solidPicture(20, 10, qRgb(1, 2, 3))), 0, false, 100));
        }
    }
};

TEST_F(WindowHost, ButtonsCarryTheRecordersState)
{
    enum Click { Record, Pause, Play, Tick }; // Tick: one frame recorded, not a button
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        const char* record;
        const char* pause;
        bool pauseEnabled;
        const char* play;
    };
    const Case cases[] = {
        {"recording", {Record}, kStopRecordCaption, kPauseCaption, true, kPlayCaption},
        {"paused", {Record, Pause}, kStopRecordCaption, kResumeCaption, true, kPlayCaption},
        {"resumed", {Record, Pause, Pause}, kStopRecordCaption, kPauseCaption, true, kPlayCaption},
        {"stopped while paused", {Record, Pause, Record}, kRecordCaption, kPauseCaption, false, kPlayCaption},
        {"playing", {Play}, kRecordCaption, kPauseCaption, false, kStopPlayCaption},
        {"playback stopped", {Play, Play}, kRecordCaption, kPauseCaption, false, kPlayCaption},
        {"playback ends a recording", {Record, Tick, Play}, kRecordCaption, kPauseCaption, false, kStopPlayCaption},
        {"a recording ends playback", {Play, Record}, kStopRecordCaption, kPauseCaption, true, kPlayCaption},
        {"no pause while idle", {Pause}, kRecordCaption, kPauseCaption, false, kPlayCaption},
    };
    QPushButton* buttons[] = {panel().recordButton(), panel().pauseButton(), panel().playButton()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        for (Click click : c.clicks) {
            if (click == Tick)
                recordingTick(host());
            else
                buttons[click]->click();
        }
        EXPECT_EQ(panel().recordButton()->text(), QString::fromUtf8(c.record));
        EXPECT_EQ(panel().pauseButton()->text(), QString::fromUtf8(c.pause));
        EXPECT_EQ(panel().pauseButton()->isEnabled(), c.pauseEnabled);
        EXPECT_EQ(panel().playButton()->text(), QString::fromUtf8(c.play));
    }
}

TEST_F(WindowHost, MenuCheckMarksFollowTheSourceAndTheMinimiseChoice)
{
    struct Step {
        const char* command;
        bool regionConfirmed; // a region was confirmed before the command
        bool fullScreen, region, window, minimise;
    };
    // In order: each step starts where the one before left off.
    state->recording.minimiseWhileRecording = true; // as the file's default has it
    const Step steps[] = {
        {"录制/录制区域/圈选区域", false, true, false, false, true}, // refused: no region yet
        {"录制/录制区域/指定窗口", false, false, false, true, true},
        {"录制/录制区域/全屏", false, true, false, false, true},
        {"录制/录制区域/圈选区域", true, false, true, false, true},
        {"录制/录制区域/圈选区域", true, false, true, false, true}, // chosen again: stays
        {"录制/录制时最小化", true, false, true, false, false},
        {"录制/录制时最小化", true, false, true, false, true},
        {"录制/录制区域/全屏", true, true, false, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        if (s.regionConfirmed)
            state->recording.recordRegion = Rect{1, 1, 11, 11};
        item(s.command)->trigger();
        EXPECT_EQ(item("录制/录制区域/全屏")->isChecked(), s.fullScreen);
        EXPECT_EQ(item("录制/录制区域/圈选区域")->isChecked(), s.region);
        EXPECT_EQ(item("录制/录制区域/指定窗口")->isChecked(), s.window);
        EXPECT_EQ(item("录制/录制时最小化")->isChecked(), s.minimise);
        EXPECT_EQ(item("录制/录制时最小化")->isChecked(), state->recording.minimiseWhileRecording);
    }
}

TEST_F(WindowHost, ThePanelsChoicesReachTheRecorder)
{
    struct Case {
        const char* name;
        std::function<void(RecordingPanel&)> set;
        std::function<QString(RecordingHost&)> read;
        QString expected;
    };
    const Case cases[] = {
        {"rate", [](RecordingPanel& p) { p.rateBox()->setCurrentText(QStringLiteral("2秒")); },
         [](RecordingHost& h) { return h.rateText(); }, QStringLiteral("2秒")},
        {"frame limit", [](RecordingPanel& p) { p.frameLimitBox()->setCurrentText(QStringLiteral("20")); },
         [](RecordingHost& h) { return h.frameLimitText(); }, QStringLiteral("20")},
        {"size limit", [](RecordingPanel& p) { p.sizeLimitBox()->setCurrentText(QStringLiteral("300")); },
         [](RecordingHost& h) { return h.sizeLimitText(); }, QStringLiteral("300")},
        {"format", [](RecordingPanel& p) { p.formatBox()->setCurrentIndex(5); },
         [](RecordingHost& h) { return QString::number(h.frameFormatIndex()); }, QStringLiteral("5")},
        {"cursor", [](RecordingPanel& p) { p.cursorCheck()->setChecked(true); },
         [](RecordingHost& h) { return QVariant(h.recordCursor()).toString(); }, QStringLiteral("true")},
        {"sound", [](RecordingPanel& p) { p.soundCheck()->setChecked(true); },
         [](RecordingHost& h) { return QVariant(h.recordSound()).toString(); }, QStringLiteral("true")},
        {"loop", [](RecordingPanel& p) { p.loopCheck()->setChecked(true); },
         [](RecordingHost& h) { return QVariant(h.loopPlayback()).toString(); }, QStringLiteral("true")},
    };
    for (const Case& c : cases) {
        EXPECT_NE(c.read(host()), c.expected) << c.name << ": already so before";
        c.set(panel());
        EXPECT_EQ(c.read(host()), c.expected) << c.name;
    }
}

TEST_F(WindowHost, TheRecordTimerAndTheStatusBarShowARecording)
{
    panel().rateBox()->setCurrentText(QStringLiteral("5"));
    panel().recordButton()->click();
    EXPECT_TRUE(window->recordTimer()->isActive());
    EXPECT_EQ(window->recordTimer()->interval(), 200);
    recordingTick(host());
    // The picture is stored once a worker has made it: the window hears of it at once,
    // long before the next tick.
    EXPECT_TRUE(waitUntil([&] { return statusPartText(*window, 1) == QStringLiteral("帧数：1"); }, 5000));
    EXPECT_TRUE(statusPartText(*window, 2).startsWith(QStringLiteral("大小：")));
    EXPECT_TRUE(statusPartText(*window, 0).startsWith(QStringLiteral("时长：0分")));
    panel().recordButton()->click();
    EXPECT_FALSE(window->recordTimer()->isActive());
    EXPECT_EQ(window->recordTimer()->interval(), 0);
    EXPECT_EQ(window->frameView().rowCount(), 1);
    EXPECT_EQ(state->core.currentFrame, 1);
}

// 时钟_录制 keeps to its times: the tick that fell due while one ran long comes at once,
// and the ticks after it come when they were due from the start, not an interval after
// the late one.
TEST_F(WindowHost, ALateTickDoesNotPushTheNextOnesLater)
{
    PacedTimer& timer = *window->recordTimer();
    QObject::disconnect(&timer, nullptr, window.get(), nullptr); // no recording: only the times
    constexpr qint64 kInterval = 500;
    QElapsedTimer clock;
    clock.start();
    timer.clockMs = [&clock] { return clock.elapsed(); }; // the grid on the test's clock
    std::vector<qint64> ticks;
    qint64 longOneEnded = 0;
    QObject::connect(&timer, &PacedTimer::timeout, window.get(), [&] {
        ticks.push_back(clock.elapsed());
        if (ticks.size() == 1) {
            QThread::msleep(kInterval * 5 / 2);
            longOneEnded = clock.elapsed();
        }
    });
    const qint64 origin = clock.elapsed();
    timer.start(int(kInterval));
    ASSERT_TRUE(waitUntil([&] { return ticks.size() >= 5; }, 20000));
    timer.stop();
    // Due at 1, 2 and 3 intervals (the last two at once: the first ran until 3.5), 4, 5 …
    // No tick comes before it is due; a loaded machine may hold any of them up, so the
    // bounds above leave an interval's room and still tell the grid from ticks counted
    // from the late one (which would come at 4.5, 5.5, 6.5 and 7.5 intervals).
    for (size_t n = 0; n < 5; ++n)
        EXPECT_GE(ticks[n] - origin, qint64(n + 1) * kInterval - 2) << "tick " << n + 1;
    EXPECT_LT(ticks[1] - longOneEnded, kInterval) << "the tick due while the first ran waited";
    EXPECT_LT(ticks[2] - longOneEnded, kInterval) << "the tick due while the first ran waited";
    EXPECT_LT(ticks[3] - origin, 5 * kInterval);
    EXPECT_LT(ticks[4] - origin, 6 * kInterval);
}

// Workers that fall behind are told to the user in the window itself (no tray here).
TEST_F(WindowHost, FallingBehindIsToldInTheStatusBarOnce)
{
    panel().rateBox()->setCurrentText(QStringLiteral("50"));
    panel().recordButton()->click();
    RecordPipeline& pipeline = state->recording.pipeline;
    pipeline.holdWorkers(true);
    for (int i = 0; i <= pipeline.capacity(); ++i)
        recordingTick(host());
    const QString told = window->statusBar()->currentMessage();
    EXPECT_FALSE(told.isEmpty());
    window->statusBar()->clearMessage();
    recordingTick(host());
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty()) << "told twice";
    pipeline.holdWorkers(false);
    panel().recordButton()->click();
    EXPECT_EQ(state->core.frameStore.count(), 1); // one picture: every capture was the same
}

TEST_F(WindowHost, WindowPickingRunsOnItsOwnTimerAndSaysSo)
{
    toggleWindowPicking(host());
    EXPECT_TRUE(window->findWindowTimer()->isActive());
    EXPECT_EQ(window->findWindowTimer()->interval(), 200);
    EXPECT_EQ(statusPartText(*window, 0), QStringLiteral("请点击要录制或截图的窗口的标题"));
    // The program's own window in front is not taken.
    screen->foreground = host().ownWindow();
    ASSERT_NE(screen->foreground, 0u);
    windowPickTick(host());
    EXPECT_TRUE(window->findWindowTimer()->isActive());
    toggleWindowPicking(host());
    EXPECT_FALSE(window->findWindowTimer()->isActive());
}

TEST_F(WindowHost, TheSaveCommandStopsARunningRecording)
{
    panel().recordButton()->click();
    ASSERT_EQ(state->recording.recorderState, RecorderState::recording);
    window->exportHost().stopRecording();
    EXPECT_EQ(panel().recordButton()->text(), QString::fromUtf8(kRecordCaption));
    EXPECT_EQ(state->recording.recorderState, RecorderState::idle);
    window->exportHost().stopRecording(); // nothing runs: nothing starts
    EXPECT_EQ(state->recording.recorderState, RecorderState::idle);
}

TEST(RegionOverlayBand, DrawnJustOutsideTheDraggedRegion)
{
    QImage frozen(120, 90, QImage::Format_RGB32);
    frozen.fill(qRgb(0, 0, 255));
    int asked = 0;
    RegionOverlay overlay(frozen, [&](const QRect& region) {
        ++asked;
        EXPECT_EQ(region, QRect(20, 10, 40, 30));
        return RegionOverlay::Answer::DragAgain;
    });
    QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(60, 40));
    QTest::mouseMove(&overlay, QPoint(20, 10));
    EXPECT_EQ(overlay.band(), QRect(20, 10, 40, 30));
    const QImage shown = overlay.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb blue = qRgb(0, 0, 255);
    for (QPoint p : {QPoint(19, 9), QPoint(60, 40), QPoint(19, 40), QPoint(60, 9), QPoint(40, 9)})
        EXPECT_NE(shown.pixel(p), blue) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(20, 10), QPoint(59, 39), QPoint(40, 25), QPoint(18, 8), QPoint(61, 41)})
        EXPECT_EQ(shown.pixel(p), blue) << p.x() << "," << p.y();
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(asked, 1);
    // A click without a drag asks nothing.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(asked, 1);
}

} // namespace
