// SPDX-License-Identifier: GPL-3.0-or-later
// The tray on a real X server that has one (./test runs a small tray beside the window
// manager): a recording hides the window into a tray icon that shows the program's
// picture, and a click on it brings the window back.
#include "app/app_state.h"
#include "app/main_window.h"
#include "recording/recorder.h"
#include "support/fakes.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pixels of the screen in the rectangle (screen pixels).
QImage screenArea(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

int reddish(const QImage& picture)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            n += qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90 ? 1 : 0;
        }
    return n;
}

TEST(Tray, ARecordingHidesTheWindowIntoAVisibleIconAndAClickBringsItBack)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the X server has no tray: ./test starts one";
    auto state = initProgram();
    state->core.prompts = std::make_unique<FakePrompts>();
    TempFolder folder;
    MainWindow window(*state, folder.path());
    ASSERT_TRUE(window.ready());
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    state->recording.minimiseWhileRecording = true; // the program's default
    toggleRecording(window.recordingHost());
    ASSERT_EQ(state->recording.recorderState, RecorderState::recording);
    QSystemTrayIcon* tray = window.trayIcon();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible() && tray->isVisible(); }));
    // The icon sits in the tray and shows the program's picture (its red record button).
    QRect where;
    EXPECT_TRUE(waitUntil(
        [&] {
            where = tray->geometry(); // it moves into the tray once the tray takes it in
            return where.width() > 0 && reddish(screenArea(where)) > 4;
        },
        10000))
        << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();

    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(where.center().x()),
                       QString::number(where.center().y()), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return window.isVisible() && !tray->isVisible(); }));
    toggleRecording(window.recordingHost());
    EXPECT_EQ(state->recording.recorderState, RecorderState::idle);
}

} // namespace
