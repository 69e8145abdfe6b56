// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing on the board and storing it as a frame, with real X input: xdotool moves the
// pointer, presses the buttons and types Ctrl+P against the program's window, which runs
// in this process so the frame store can be read back.
#include "board/board_widget.h"
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "board/mouse_machine.h"
#include "codec/picture.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include "support/wait.h"
#include "support/xdotool.h"

#include <gtest/gtest.h>

namespace {

TEST(BoardEditing, RectangleDraggedWithTheMouseBecomesAFrameOnCtrlP)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    auto state = initProgram();
    state->core.prompts = std::make_unique<FakePrompts>();
    TempFolder folder;
    MainWindow window(*state, folder.path());
    ASSERT_TRUE(window.ready());
    // Out of the way of other windows on the same server, and kept above them.
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.move(1000, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QAction* rectangle = window.toolBar()->findChild<QAction*>(QStringLiteral("工具条1/4"));
    ASSERT_NE(rectangle, nullptr);
    QWidget* button = window.toolBar()->widgetForAction(rectangle);
    ASSERT_NE(button, nullptr);
    BoardWidget* board = window.board();
    const QPoint from(20, 30);
    const QPoint to(60, 50);

    // Real input can lose a race with another window on a shared server: a few tries.
    bool stored = false;
    for (int attempt = 0; attempt < 3 && !stored; ++attempt) {
        window.raise();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window, 2000); // best effort: xdotool activates it too
        state->board.document.clearShapes();

        ASSERT_TRUE(xdotool(at(button->mapToGlobal(button->rect().center()))
                            << QStringLiteral("click") << QStringLiteral("1")));
        if (!waitUntil([&] { return currentToolName(state->board.tools) == QStringLiteral("矩形"); }, 2000))
            continue;
        ASSERT_TRUE(xdotool(at(board->mapToGlobal(from)) << QStringLiteral("mousedown") << QStringLiteral("1")));
        ASSERT_TRUE(xdotool(at(board->mapToGlobal((from + to) / 2))));
        ASSERT_TRUE(xdotool(at(board->mapToGlobal(to)) << QStringLiteral("mouseup") << QStringLiteral("1")));
        if (!waitUntil([&] { return state->board.document.shapeList.count() == 1; }, 2000))
            continue;
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+p")}));
        stored = waitUntil([&] { return window.framePanel()->rowCount() == 1; }, 3000);
    }
    ASSERT_TRUE(stored);

    EXPECT_EQ(state->board.document.shapeList.at(1).rect, (Rect{20, 30, 60, 50}));
    ASSERT_EQ(state->core.frameStore.count(), 1);
    const std::optional<QImage> frame = decodePicture(*state->core.frameStore.readFramePicture(1));
    ASSERT_TRUE(frame);
    // The outline where it was dragged (right and bottom edges exclusive), white inside and out.
    for (const QPoint p : {QPoint(20, 30), QPoint(59, 30), QPoint(20, 49), QPoint(59, 49), QPoint(40, 30)})
        EXPECT_EQ(QColor(frame->pixel(p)), QColor(Qt::black)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(40, 40), QPoint(60, 50), QPoint(19, 29), QPoint(100, 100)})
        EXPECT_EQ(QColor(frame->pixel(p)), QColor(Qt::white)) << p.x() << "," << p.y();
}

} // namespace
