// SPDX-License-Identifier: GPL-3.0-or-later
// Capture on a real X server: each source captures a patterned window pixel for pixel,
// a recording of a changing window keeps time, and the region overlay's drags.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "codec/picture.h"
#include "recording/capture.h"
#include "recording/recorder.h"
#include "recording/recording_host.h"
#include "recording/recording_panel.h"
#include "recording/region_overlay.h"
#include "recording/sources.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include "support/wait.h"

#include <gtest/gtest.h>

namespace {

// Every pixel of the pattern differs from its neighbours; `phase` shifts it.
QImage pattern(QSize size, int phase = 0)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x + phase) % 256, (y * 3) % 256, (x * 7 + y * 5 + phase * 11) % 256));
    return image;
}

class PatternWindow final : public QWidget {
public:
    explicit PatternWindow(QRect geometry)
    {
        setWindowTitle(QStringLiteral("pattern"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(geometry);
        setFixedSize(geometry.size());
        picture = pattern(geometry.size());
    }
    void setPhase(int phase)
    {
        picture = pattern(size(), phase);
        repaint();
    }
    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, picture);
    }
};

struct OnX : RealWindowTest {
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        makeWindow();
        state->recording.minimiseWhileRecording = false;
        ASSERT_TRUE(state->recording.captureSource && state->recording.captureSource->available());
    }

    // Shows the window and waits until the screen shows its picture.
    void showOnScreen(PatternWindow& w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const QRect client(w.mapToGlobal(QPoint(0, 0)), w.size());
        ASSERT_TRUE(waitUntil([&] { return state->recording.captureSource->grabRect(client) == w.picture; }))
            << "the pattern never reached the screen";
    }
    QImage lastFrame()
    {
        FrameStore& store = state->core.frameStore;
        const auto bytes = store.readFramePicture(store.count());
        return bytes ? decodePicture(*bytes).value_or(QImage()) : QImage();
    }
};

TEST_F(OnX, EverySourceCapturesThePatternExactly)
{
    auto owned = std::make_unique<PatternWindow>(QRect(1500, 60, 160, 120));
    PatternWindow& w = *owned;
    showOnScreen(w);
    const QRect client(w.mapToGlobal(QPoint(0, 0)), w.size());

    // 全屏
    captureToFrame(window->recordingHost());
    QImage frame = lastFrame();
    ASSERT_EQ(frame.size(), QGuiApplication::primaryScreen()->size());
    EXPECT_EQ(frame.copy(client), w.picture) << "full screen";

    // 圈选区域
    state->recording.recordRegion = Rect{client.left(), client.top(), client.right() + 1, client.bottom() + 1};
    selectRegionSource(window->recordingHost());
    captureToFrame(window->recordingHost());
    EXPECT_EQ(lastFrame(), w.picture) << "region";
    EXPECT_EQ(state->board.canvases.mainBoard.size(), client.size());

    // 指定窗口: its frame included.
    state->recording.captureWindow = ScreenWindow(w.winId());
    selectWindowSource(window->recordingHost());
    captureToFrame(window->recordingHost());
    frame = lastFrame();
    const QRect outer = w.frameGeometry();
    EXPECT_EQ(frame.size(), outer.size()) << "window with its frame";
    EXPECT_EQ(frame.copy(QRect(client.topLeft() - outer.topLeft(), client.size())), w.picture) << "window";
    EXPECT_EQ(state->core.frameStore.count(), 3);

    // The window closed: nothing is captured, nothing changes.
    owned.reset();
    QTest::qWait(200);
    const QSize board = state->board.canvases.mainBoard.size();
    captureToFrame(window->recordingHost());
    EXPECT_EQ(state->core.frameStore.count(), 3);
    EXPECT_EQ(state->board.canvases.mainBoard.size(), board);
}

TEST_F(OnX, AWindowThatIsMinimisedOrClosedIsReportedAndNotRecorded)
{
    const QString hiddenText = QStringLiteral("录制窗口已最小化或隐藏，请先让它显示出来");
    const QString closedText = QStringLiteral("录制窗口已关闭，请重新选择录制窗口");
    RecordingHost& host = window->recordingHost();
    auto owned = std::make_unique<PatternWindow>(QRect(1500, 300, 120, 90));
    PatternWindow& w = *owned;
    showOnScreen(w);
    state->recording.captureWindow = ScreenWindow(w.winId());
    selectWindowSource(host);
    CaptureSource& source = *state->recording.captureSource;
    EXPECT_EQ(source.windowShowing(ScreenWindow(w.winId())), WindowShowing::Shown);

    // Minimised: the rectangle it had shows something else now.
    w.showMinimized();
    ASSERT_TRUE(waitUntil([&] { return source.windowShowing(ScreenWindow(w.winId())) == WindowShowing::Hidden; }));
    const int frames = state->core.frameStore.count();
    captureToFrame(host);
    EXPECT_EQ(state->core.frameStore.count(), frames);
    toggleRecording(host);
    EXPECT_EQ(state->recording.recorderState, RecorderState::idle);
    EXPECT_EQ(prompts->texts(), (QStringList{hiddenText, hiddenText}));

    // Shown again it records; closed, the recording ends with what it has.
    w.showNormal();
    showOnScreen(w);
    prompts->shown.clear();
    toggleRecording(host);
    ASSERT_EQ(state->recording.recorderState, RecorderState::recording);
    ASSERT_TRUE(waitUntil([&] { return state->core.frameStore.count() >= 1; }));
    owned.reset();
    ASSERT_TRUE(waitUntil([&] { return state->recording.recorderState == RecorderState::idle; }, 5000));
    EXPECT_EQ(prompts->texts(), QStringList{closedText});
    EXPECT_GE(state->core.frameStore.count(), 1);
    EXPECT_EQ(host.timerInterval(), 0);
}

TEST_F(OnX, RecordedDelaysAddUpToTheRecordingsTime)
{
    PatternWindow w(QRect(1720, 60, 120, 90));
    showOnScreen(w);
    const QRect client(w.mapToGlobal(QPoint(0, 0)), w.size());
    state->recording.recordRegion = Rect{client.left(), client.top(), client.right() + 1, client.bottom() + 1};
    selectRegionSource(window->recordingHost());
    int phase = 0;
    QTimer changer;
    QObject::connect(&changer, &QTimer::timeout, &w, [&] { w.setPhase(++phase); });
    changer.start(30);

    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("20"));
    QElapsedTimer clock;
    clock.start();
    toggleRecording(window->recordingHost());
    QTest::qWait(2000);
    toggleRecording(window->recordingHost());
    const qint64 elapsed = clock.elapsed();
    changer.stop();

    const FrameStore& store = state->core.frameStore;
    ASSERT_GE(store.count(), 10);
    qint64 sum = 0;
    for (const FrameRecord& r : store.frameList())
        sum += r.delayMs;
    // Each delay is the time that really passed, the first (taken at the press) standing
    // for one interval: only the time after the last capture's interval is in no delay,
    // however late the timer ran.
    EXPECT_LE(sum, elapsed + 50);
    EXPECT_GE(sum, elapsed - 2 * 50 - 150) << "elapsed " << elapsed;
}

// A picked window moved and resized while it is recorded: every frame has the first
// one's size, the window's picture keeps its place in it, and what the smaller window
// leaves is the board's background colour.
TEST_F(OnX, APickedWindowMovedAndResizedWhileRecordedKeepsTheFirstSize)
{
    PatternWindow w(QRect(1500, 300, 160, 120));
    showOnScreen(w);
    RecordingHost& host = window->recordingHost();
    state->recording.captureWindow = ScreenWindow(w.winId());
    selectWindowSource(host);
    const QRgb background = qRgb(0, 90, 160);
    state->board.canvases.mainBoard.setBackgroundColour(fromQRgb(background));
    window->recordingPanel()->formatBox()->setCurrentIndex(5); // png: pixels as they were
    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("20"));
    const QSize first = w.frameGeometry().size();
    const QPoint clientInFrame = w.mapToGlobal(QPoint(0, 0)) - w.frameGeometry().topLeft();
    toggleRecording(host);
    QTest::qWait(300);
    w.move(1300, 200);
    QTest::qWait(300);
    w.setFixedSize(260, 200);
    w.setPhase(3);
    QTest::qWait(300);
    w.setFixedSize(100, 70);
    w.setPhase(5);
    QTest::qWait(400);
    toggleRecording(host);

    const FrameStore& store = state->core.frameStore;
    ASSERT_GE(store.count(), 3); // moved, the window shows as before: no new frame
    for (int n = 1; n <= store.count(); ++n) {
        const QImage frame = decodePicture(*state->core.frameStore.readFramePicture(n)).value_or(QImage());
        ASSERT_EQ(frame.size(), first) << "frame " << n;
    }
    // The last frame: the small window's picture where its client lies, the background
    // right of and below its frame.
    const QImage last = lastFrame().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(last.copy(QRect(clientInFrame, w.size())), w.picture);
    const QSize small = w.frameGeometry().size();
    ASSERT_LT(small.width(), first.width());
    EXPECT_EQ(last.pixel(first.width() - 1, 5), background);
    EXPECT_EQ(last.pixel(5, first.height() - 1), background);
    EXPECT_EQ(last.pixel(small.width(), small.height()), background);
}

// A recording's tick asks the server for what its picture needs at once and waits for
// the answers once: the pointer (for the cursor), where the window is and whether it
// shows, the screen's size and the picture itself. Only a window that moved since the
// last tick costs a second wait.
TEST_F(OnX, ARecordingTickWaitsForTheServerOnce)
{
    PatternWindow w(QRect(1500, 300, 160, 120));
    showOnScreen(w);
    RecordingHost& host = window->recordingHost();
    CaptureSource& source = *state->recording.captureSource;
    const struct {
        const char* name;
        CaptureSourceKind kind;
        bool cursor;
    } cases[] = {
        {"full screen", CaptureSourceKind::FullScreen, false},
        {"full screen with the cursor", CaptureSourceKind::FullScreen, true},
        {"region", CaptureSourceKind::Region, false},
        {"window", CaptureSourceKind::Window, true},
    };
    state->recording.recordRegion = Rect{100, 100, 500, 400};
    state->recording.captureWindow = ScreenWindow(w.winId());
    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state->recording.sourceKind = c.kind;
        window->recordingPanel()->cursorCheck()->setChecked(c.cursor);
        toggleRecording(host);
        ASSERT_EQ(state->recording.recorderState, RecorderState::recording);
        const quint64 before = source.serverWaits();
        for (int i = 0; i < 5; ++i) {
            w.setPhase(i + 1); // every picture differs
            recordingTick(host);
        }
        EXPECT_EQ(source.serverWaits() - before, 5u);
        if (c.kind == CaptureSourceKind::Window) {
            w.move(1450, 320);
            QTest::qWait(300);
            const quint64 moving = source.serverWaits();
            recordingTick(host);
            EXPECT_EQ(source.serverWaits() - moving, 2u) << "the tick the window moved";
            recordingTick(host);
            EXPECT_EQ(source.serverWaits() - moving, 3u);
        }
        toggleRecording(host);
    }
}

// With 录制时最小化, the panels the window has open leave the screen with it: no frame of
// a full-screen recording shows them.
TEST_F(OnX, ThePanelsAreInNoFrameOfAFullScreenRecording)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->menus().action(QStringLiteral("格式/属性"))->trigger();
    std::vector<QWidget*> panels{window->framePanel(), window->recordingPanel()};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("属性设置") && w->isVisible())
            panels.push_back(w);
    ASSERT_EQ(panels.size(), 3u);
    CaptureSource& screen = *state->recording.captureSource;
    std::vector<std::pair<QRect, QImage>> shown;
    for (QWidget* panel : panels) {
        panel->show();
        panel->raise();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    }
    QTest::qWait(300);
    for (QWidget* panel : panels) {
        const QRect client(panel->mapToGlobal(QPoint(0, 0)), panel->size());
        shown.emplace_back(client, screen.grabRect(client));
    }
    state->recording.minimiseWhileRecording = true;
    window->recordingPanel()->formatBox()->setCurrentIndex(5); // png: pixels as they were
    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("20"));
    toggleRecording(window->recordingHost());
    QTest::qWait(1000);
    toggleRecording(window->recordingHost());
    for (QWidget* panel : panels)
        EXPECT_TRUE(panel->isVisible()) << "came back: " << panel->windowTitle().toStdString();

    const FrameStore& store = state->core.frameStore;
    ASSERT_GE(store.count(), 1);
    for (int n = 1; n <= store.count(); ++n) {
        const QImage frame = decodePicture(*state->core.frameStore.readFramePicture(n)).value_or(QImage());
        ASSERT_FALSE(frame.isNull());
        for (size_t i = 0; i < shown.size(); ++i) {
            const auto& [rect, picture] = shown[i];
            const QImage there = frame.copy(rect).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(there.size(), picture.size());
            qint64 same = 0;
            for (int y = 0; y < there.height(); ++y)
                for (int x = 0; x < there.width(); ++x)
                    same += (there.pixel(x, y) & 0xffffff) == (picture.pixel(x, y) & 0xffffff);
            EXPECT_LT(same * 2, qint64(there.width()) * there.height())
                << panels[i]->windowTitle().toStdString() << " shows in frame " << n;
        }
    }
}

enum class Step { Yes, No, Cancel, RightClick };

struct DragCase {
    const char* name;
    QPoint from, to; // screen pixels
    Step answer;
    Rect region;      // afterwards
    bool overlayOpen; // afterwards
};

void PrintTo(const DragCase& c, std::ostream* os)
{
    *os << c.name;
}

struct OverlayDrag : OnX, ::testing::WithParamInterface<DragCase> {};

TEST_P(OverlayDrag, OnlyYesCommitsTheNormalisedRegion)
{
    DragCase c = GetParam();
    // The mouse moves in logical pixels; on a scaled screen they are ratio screen pixels.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
        ASSERT_EQ(ratio, 2.0);
    }
    c.from = (QPointF(c.from) / ratio).toPoint();
    c.to = (QPointF(c.to) / ratio).toPoint();
    openRegionOverlay(window->recordingHost());
    auto* overlay = qobject_cast<RegionOverlay*>(state->recording.regionOverlay.data());
    ASSERT_TRUE(overlay);
    // The overlay covers the shared screen: only the first case waits for it to show.
    if (c.answer == Step::Yes && c.from.x() < c.to.x()) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
        const QSize logical = QGuiApplication::primaryScreen()->size();
        EXPECT_EQ(overlay->geometry(), QRect(QPoint(0, 0), logical));
        EXPECT_EQ(overlay->frozenScreen().size(), logical * ratio);
        // The frozen screen shows pixel for pixel.
        const QImage shown = overlay->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.size(), overlay->frozenScreen().size());
        EXPECT_EQ(shown.copy(0, 0, 400, 300), overlay->frozenScreen().copy(0, 0, 400, 300));
        EXPECT_TRUE(overlay->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(overlay->windowFlags() & Qt::WindowStaysOnTopHint);
    }
    openRegionOverlay(window->recordingHost()); // at most one
    EXPECT_EQ(state->recording.regionOverlay.data(), overlay);

    if (c.answer == Step::RightClick) {
        QTest::mouseClick(overlay, Qt::RightButton, {}, c.from);
    } else {
        prompts->yesNoCancelAnswers = {c.answer == Step::Yes  ? PromptAnswer::Yes
                                       : c.answer == Step::No ? PromptAnswer::No
                                                              : PromptAnswer::Cancel};
        QTest::mousePress(overlay, Qt::LeftButton, {}, c.from);
        QTest::mouseMove(overlay, (c.from + c.to) / 2);
        QTest::mouseMove(overlay, c.to);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, c.to);
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("确定以圈选的区域为截图区域吗？")});
    }
    EXPECT_EQ(state->recording.recordRegion, c.region);
    const bool open = !waitUntil([&] { return state->recording.regionOverlay.isNull(); }, c.overlayOpen ? 100 : 5000);
    EXPECT_EQ(open, c.overlayOpen);
    if (c.overlayOpen) { // asked, then left for a new drag: no longer above everything
        EXPECT_FALSE(overlay->windowFlags() & Qt::WindowStaysOnTopHint);
    }
    const bool taken = c.region.right != 0;
    EXPECT_EQ(window->menus().action(QStringLiteral("录制/录制区域/圈选区域"))->isChecked(), taken);
    if (taken) {
        EXPECT_EQ(state->board.canvases.mainBoard.size(),
                  QSize(c.region.right - c.region.left, c.region.bottom - c.region.top));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drags, OverlayDrag,
    ::testing::Values(DragCase{"Rightward", {100, 200}, {300, 250}, Step::Yes, {100, 200, 300, 250}, false},
                      DragCase{"Leftward", {300, 200}, {100, 250}, Step::Yes, {100, 200, 300, 250}, false},
                      DragCase{"Upward", {100, 250}, {300, 200}, Step::Yes, {100, 200, 300, 250}, false},
                      DragCase{"ZeroHeight", {100, 200}, {300, 200}, Step::Yes, {100, 200, 300, 201}, false},
                      DragCase{"No", {100, 200}, {300, 250}, Step::No, {}, true},
                      DragCase{"Cancel", {100, 200}, {300, 250}, Step::Cancel, {}, false},
                      DragCase{"RightClick", {100, 200}, {100, 200}, Step::RightClick, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same drags on a screen scaled by 2, in a child of this test program whose Qt
// starts with that scale.
TEST_F(OnX, OverlayDragsOnAScaledScreenGiveScreenPixels)
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        GTEST_SKIP() << "already scaled";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Drags/OverlayDrag.*")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 7 tests"))) << output.toStdString();
}

} // namespace
