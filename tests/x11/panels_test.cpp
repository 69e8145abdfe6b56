// SPDX-License-Identifier: GPL-3.0-or-later
// The panels on a real X server with a window manager: placed beside and below the main
// window's frame when they are opened, also after the window was moved.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "recording/recording_panel.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include "support/wait.h"

#include <gtest/gtest.h>

namespace {

// The real window shown on the X server, with its window manager's frame.
struct Panels : RealWindowTest {
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        makeWindow(true);
    }
};

TEST_F(Panels, PlacedBesideAndBelowTheMovedMainWindow)
{
    MainWindow& window = *this->window;

    // Opened at start-up: beside and below the window's frame once it has one.
    auto expectPlaced = [&] {
        const QRect main = window.frameGeometry();
        FramePanel* frames = window.framePanel();
        RecordingPanel* recording = window.recordingPanel();
        const QPoint framesAt(main.left() + main.width(), main.top());
        EXPECT_TRUE(waitUntil([&] { return frames->frameGeometry().topLeft() == framesAt; }))
            << frames->frameGeometry().x() << "," << frames->frameGeometry().y();
        const QPoint recordingAt(main.left() + (main.width() - recording->frameGeometry().width()) / 2,
                                 main.top() + main.height());
        EXPECT_TRUE(waitUntil([&] { return recording->frameGeometry().topLeft() == recordingAt; }))
            << recording->frameGeometry().x() << "," << recording->frameGeometry().y();
    };
    ASSERT_TRUE(waitUntil([&] { return !window.windowHandle()->frameMargins().isNull(); }));
    QTest::qWait(200);
    expectPlaced();

    window.move(140, 90);
    ASSERT_TRUE(waitUntil([&] { return window.frameGeometry().topLeft() == QPoint(140, 90); }))
        << window.frameGeometry().x() << "," << window.frameGeometry().y();
    window.toggleFramePanel(); // close both, then open them at the new place
    window.toggleRecordingPanel();
    window.toggleFramePanel();
    window.toggleRecordingPanel();

    expectPlaced();

    // The window's close box on a panel hides it and clears its check mark.
    window.framePanel()->close();
    EXPECT_FALSE(window.framePanel()->isVisible());
    EXPECT_FALSE(window.menus().action(QStringLiteral("工具/帧控制面板"))->isChecked());
    EXPECT_TRUE(window.menus().action(QStringLiteral("工具/录制面板"))->isChecked());
}

TEST_F(Panels, ThePropertiesPanelOpensLeftOfTheWindowWithoutCoveringIt)
{
    MainWindow& window = *this->window;
    ASSERT_TRUE(waitUntil([&] { return !window.windowHandle()->frameMargins().isNull(); }));
    QTest::qWait(200);
    // The window starts 50 px from the screen's left edge: too little room for the panel.
    window.menus().action(QStringLiteral("工具/属性面板"))->trigger();
    QWidget* panel = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("PropertiesPanel"))
            panel = w;
    ASSERT_NE(panel, nullptr);
    QTest::qWait(400);
    const auto besideEachOther = [&] {
        const QRect main = window.frameGeometry();
        return panel->isVisible() && panel->frameGeometry().left() >= 0
               && panel->frameGeometry().right() < main.left() + 2
               && window.framePanel()->frameGeometry().left() > main.right() - 2;
    };
    EXPECT_TRUE(waitUntil(besideEachOther, 5000))
        << "panel " << panel->frameGeometry().x() << "+" << panel->frameGeometry().width() << ", window "
        << window.frameGeometry().x() << "+" << window.frameGeometry().width() << ", frames "
        << window.framePanel()->frameGeometry().x();
    // Opened again, it stays put: the window made room once.
    const int windowLeft = window.frameGeometry().left();
    window.menus().action(QStringLiteral("工具/属性面板"))->trigger();
    window.menus().action(QStringLiteral("工具/属性面板"))->trigger();
    QTest::qWait(300);
    EXPECT_EQ(window.frameGeometry().left(), windowLeft);
    EXPECT_TRUE(besideEachOther());
}

} // namespace
