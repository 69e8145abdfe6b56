// SPDX-License-Identifier: GPL-3.0-or-later
// Hotkeys on a real X server: a key typed into another client reaches that client and
// the keyboard watch alike; the real window's hotkeys, changed in its 设置 dialog; and
// the real program recording and taking a screenshot by its keys while minimised.
#include "app/app_state.h"
#include "app/main_window.h"
#include "platform/key_watch.h"
#include "recording/hotkey_manager.h"
#include "recording/hotkey_settings_dialog.h"
#include "recording/recording_panel.h"
#include "recording/recording_fixture.h"
#include "support/fakes.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "support/x11_client.h"
#include "support/xdotool.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

bool canType()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
           && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// A window of another X client that collects the keys typed into it.
class OtherClient {
public:
    OtherClient()
    {
        conn_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        window_ = xcb_generate_id(conn_);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 100, 100, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        xcb_map_window(conn_, window_);
        xcb_flush(conn_);
    }
    ~OtherClient() { xcb_disconnect(conn_); }
    uint32_t window() const { return window_; }
    // Press (true) and release (false) events received so far.
    std::vector<bool> keys()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
                keys_.push_back(type == XCB_KEY_PRESS);
            std::free(e);
        }
        return keys_;
    }

private:
    xcb_connection_t* conn_ = nullptr;
    uint32_t window_ = 0;
    std::vector<bool> keys_;
};

TEST(KeyWatchOnX, AKeyTypedIntoAnotherClientReachesItAndTheWatch)
{
    if (!canType())
        GTEST_SKIP() << "needs an X server and xdotool";
    std::vector<std::pair<KeyMessage, int>> seen;
    KeyWatch watch([&](KeyMessage m, int code) { seen.emplace_back(m, code); });
    ASSERT_EQ(watch.start(), KeyWatch::Mode::SystemWide) << watch.unavailableReason().toStdString();

    OtherClient other;
    QThread::msleep(300);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", QString::number(other.window())}));
    ASSERT_TRUE(xdotool({"key", "--window", "0", "ctrl+q", "F2"}));
    const std::vector<std::pair<KeyMessage, int>> expected = {// xdotool lets the modifier go first.
                                                              {KeyMessage::Down, 17},  {KeyMessage::Down, 81},
                                                              {KeyMessage::Up, 17},    {KeyMessage::Up, 81},
                                                              {KeyMessage::Down, 113}, {KeyMessage::Up, 113}};
    EXPECT_TRUE(waitUntil([&] { return seen.size() >= expected.size(); }, 5000));
    EXPECT_EQ(seen, expected);
    // The keys were watched, not taken: the client focused got every one of them.
    EXPECT_TRUE(waitUntil([&] { return other.keys().size() >= 6; }, 5000));
    EXPECT_EQ(other.keys(), (std::vector<bool>{true, true, false, false, true, false}));

    // Keys with Alt, and F10, are system keys: none of them fires.
    HotkeyManager manager;
    std::vector<QString> fired;
    for (const char* key : {"Alt+X", "X", "Ctrl+Alt+X", "Ctrl+X", "F10", "Alt"}) {
        QString text = QString::fromLatin1(key);
        manager.registerHotkey(text, text, [&](const QString& p) { fired.push_back(p); });
    }
    seen.clear();
    KeyWatch system([&](KeyMessage m, int code) {
        seen.emplace_back(m, code);
        manager.keyMessage(m, code);
    });
    watch.stop();
    ASSERT_EQ(system.start(), KeyWatch::Mode::SystemWide);
    ASSERT_TRUE(xdotool({"key", "alt+x", "F10", "ctrl+alt+x", "F2"}));
    EXPECT_TRUE(waitUntil([&] { return !seen.empty() && seen.back() == std::pair(KeyMessage::Up, 113); }, 5000));
    for (const auto& [m, code] : seen)
        EXPECT_FALSE(m == KeyMessage::Down && (code == 88 || code == 18 || code == 121)) << code;
    EXPECT_TRUE(fired.empty()) << fired.front().toStdString();
}

TEST(HotkeysOnX, TheRealWindowRecordsByItsKeyAndTheDialogMovesIt)
{
    if (!canType())
        GTEST_SKIP() << "needs an X server and xdotool";
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    auto source = std::make_shared<FakeCaptureSource>();
    source->screens = {solidPicture(64, 48, qRgb(10, 200, 30))};
    state->core.prompts = std::make_unique<FakePrompts>();
    state->recording.captureSource = source;
    {
        MainWindow window(*state, folder.path());
        ASSERT_TRUE(window.ready());
        state->recording.minimiseWhileRecording = false;
        ASSERT_TRUE(state->recording.hotkeyManager->hookLimit().isEmpty())
            << state->recording.hotkeyManager->hookLimit().toStdString();
        OtherClient other; // the keys go to another client: the window need not have the focus
        QThread::msleep(300);
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", QString::number(other.window())}));

        ASSERT_TRUE(xdotool({"key", "F2"}));
        EXPECT_TRUE(waitUntil([&] { return state->recording.recorderState == RecorderState::recording; }, 5000));
        ASSERT_TRUE(xdotool({"key", "F2"}));
        EXPECT_TRUE(waitUntil([&] { return state->recording.recorderState == RecorderState::idle; }, 5000));

        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<HotkeySettingsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->keyBox("录制")->setCurrentText(QStringLiteral("F6"));
            dialog->changeButton("录制")->click();
            dialog->close();
        });
        window.menus().action(QStringLiteral("工具/设置"))->trigger();
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", QString::number(other.window())}));
        ASSERT_TRUE(xdotool({"key", "F2"}));
        QTest::qWait(500);
        EXPECT_EQ(state->recording.recorderState, RecorderState::idle);
        ASSERT_TRUE(xdotool({"key", "F6"}));
        EXPECT_TRUE(waitUntil([&] { return state->recording.recorderState == RecorderState::recording; }, 5000));
        ASSERT_TRUE(xdotool({"key", "F6"}));
        EXPECT_TRUE(waitUntil([&] { return state->recording.recorderState == RecorderState::idle; }, 5000));
    }
    exitProgram(*state);
}

// Ctrl+Q while 设置 is open: the region overlay that comes up takes the drag and the
// right answers at once, and 设置 answers again after it.
TEST(HotkeysOnX, TheRegionKeyOverAnOpenDialogGivesAnOverlayThatTakesTheDrag)
{
    if (!canType())
        GTEST_SKIP() << "needs an X server and xdotool";
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    auto prompts = std::make_unique<FakePrompts>();
    FakePrompts& answers = *prompts;
    state->core.prompts = std::move(prompts);
    {
        MainWindow window(*state, folder.path());
        ASSERT_TRUE(window.ready());
        ASSERT_TRUE(state->recording.hotkeyManager->hookLimit().isEmpty());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        answers.yesNoCancelAnswers = {PromptAnswer::Yes};
        RecordingState& rec = state->recording;
        bool overlayShown = false, overlayClosed = false, dialogAnswers = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (qobject_cast<HotkeySettingsDialog*>(dialog)) {
                xdotool({"key", "ctrl+q"});
                overlayShown = waitUntil(
                    [&] { return rec.regionOverlay && QTest::qWaitForWindowExposed(rec.regionOverlay.data(), 50); },
                    5000);
                QTest::qWait(300);
                if (overlayShown) {
                    xdotool(at(QPoint(100, 200)) + QStringList{"mousedown", "1"});
                    xdotool(at(QPoint(200, 230)));
                    xdotool(at(QPoint(300, 250)) + QStringList{"mouseup", "1"});
                    overlayClosed = waitUntil([&] { return rec.regionOverlay.isNull(); }, 5000);
                }
                // 设置 takes the mouse again: a click on its close box would; its
                // changing box takes the keys.
                dialogAnswers = !QApplication::activeModalWidget() || QApplication::activeModalWidget() == dialog;
                delete rec.regionOverlay.data();
                dialog->close();
            }
        });
        window.menus().action(QStringLiteral("工具/设置"))->trigger();
        EXPECT_TRUE(overlayShown);
        EXPECT_TRUE(overlayClosed) << "the overlay took no drag";
        EXPECT_TRUE(dialogAnswers);
        EXPECT_EQ(rec.recordRegion, (Rect{100, 200, 300, 250}));
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("确定以圈选的区域为截图区域吗？")});
        EXPECT_TRUE(window.menus().action(QStringLiteral("录制/录制区域/圈选区域"))->isChecked());
    }
    exitProgram(*state);
}

// The screen's source, noting when each picture was taken (the first one in particular).
class TimedSource final : public CaptureSource {
public:
    explicit TimedSource(std::unique_ptr<CaptureSource> screen) : screen_(std::move(screen)) { clock.start(); }
    QElapsedTimer clock;
    std::vector<qint64> taken; // clock readings of the pictures taken

    bool available() const override { return screen_->available(); }
    QSize screenSize() override { return screen_->screenSize(); }
    QImage grabScreen() override { return note(screen_->grabScreen()); }
    QImage grabRect(const QRect& rect) override { return note(screen_->grabRect(rect)); }
    QImage grabWindow(ScreenWindow window) override { return note(screen_->grabWindow(window)); }
    FrameGrab grabFrame(const FrameGrabRequest& request) override
    {
        FrameGrab grab = screen_->grabFrame(request);
        taken.push_back(clock.elapsed());
        return grab;
    }
    std::optional<QPoint> pointerPosition() override { return screen_->pointerPosition(); }
    ScreenWindow foregroundWindow() override { return screen_->foregroundWindow(); }
    std::optional<QRect> windowRect(ScreenWindow window) override { return screen_->windowRect(window); }
    QString windowTitle(ScreenWindow window) override { return screen_->windowTitle(window); }
    WindowShowing windowShowing(ScreenWindow window) override { return screen_->windowShowing(window); }
    void prepareSnapshots(QSize size) override { screen_->prepareSnapshots(size); }
    void releaseSpareBuffers(QSize keep) override { screen_->releaseSpareBuffers(keep); }

private:
    QImage note(QImage picture)
    {
        taken.push_back(clock.elapsed());
        return picture;
    }
    std::unique_ptr<CaptureSource> screen_;
};

// A fresh window's first recording, started by its key: the first picture does not wait
// for the timer's first tick, but comes as soon as the window has gone off the screen.
// (record_bench holds a fresh program to one interval and 50 ms at 60 and 30 frames a
// second; a test program with the sanitizers on a busy machine is slower than that.)
TEST(HotkeysOnX, TheFirstRecordingOfAFreshWindowTakesItsFirstPictureAtTheKey)
{
    if (!canType())
        GTEST_SKIP() << "needs an X server and xdotool";
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    state->core.prompts = std::make_unique<FakePrompts>();
    auto source = std::make_shared<TimedSource>(createScreenCaptureSource());
    ASSERT_TRUE(source->available());
    state->recording.captureSource = source;
    {
        MainWindow window(*state, folder.path());
        ASSERT_TRUE(window.ready());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.recordingPanel()->rateBox()->setCurrentText(QStringLiteral("2秒"));
        QTest::qWait(300);
        ASSERT_TRUE(state->recording.minimiseWhileRecording); // as a fresh program has it
        source->taken.clear();
        const qint64 pressed = source->clock.elapsed();
        ASSERT_TRUE(xdotool({"key", "F2"}));
        ASSERT_TRUE(waitUntil([&] { return !source->taken.empty(); }, 5000));
        const qint64 first = source->taken.front() - pressed;
        EXPECT_LE(first, 2000 / 4) << "the first picture came " << first << " ms after the key";
        ASSERT_TRUE(xdotool({"key", "F2"}));
        ASSERT_TRUE(waitUntil([&] { return state->recording.recorderState == RecorderState::idle; }, 5000));
        EXPECT_GE(state->core.frameStore.count(), 1);
    }
    exitProgram(*state);
}

int storedBlocks(const QString& store)
{
    QFile file(store);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(file.readAll().count("#!%^&$!*"));
}

TEST(HotkeysProgram, F2RecordsAndF4TakesAScreenshotWhileTheWindowIsMinimised)
{
    if (!canType())
        GTEST_SKIP() << "needs an X server and xdotool";
    TempFolder folder;
    const QString binary = folder.file(QStringLiteral("tamberly"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAMBERLY_BINARY), binary));
    QProcess program;
    ASSERT_TRUE(startProgram(program, binary));

    X11Client x;
    ASSERT_TRUE(x.connected());
    std::optional<uint32_t> main;
    ASSERT_TRUE(
        waitUntil([&] { return (main = x.findWindow(program.processId(), QStringLiteral("Tamberly"))).has_value(); }));
    QThread::msleep(1000);
    ASSERT_TRUE(xdotool({"windowminimize", "--sync", QString::number(*main)}));

    // 录制时最小化 is on by default: the window stays away while it records.
    const QString store = folder.file(QStringLiteral("LSzsj.lz"));
    ASSERT_TRUE(xdotool({"key", "F2"}));
    QThread::msleep(2000);
    ASSERT_TRUE(xdotool({"key", "F2"}));
    QThread::msleep(1000);
    const int recorded = storedBlocks(store);
    EXPECT_GE(recorded, 1) << "nothing was recorded";
    ASSERT_TRUE(xdotool({"key", "F4"}));
    EXPECT_TRUE(waitUntil([&] { return storedBlocks(store) == recorded + 1; }, 5000)) << storedBlocks(store);

    ASSERT_TRUE(x.requestClose(*main));
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
