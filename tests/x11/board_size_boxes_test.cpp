// SPDX-License-Identifier: GPL-3.0-or-later
// The properties panel's size boxes typed into on a real X server: every digit resizes the
// board, and while a large board's memory is being made the window takes the keys that
// follow; the size typed last is the one made.
#include "app/app_state.h"
#include "app/main_window.h"
#include "board/board_size_asks.h"
#include "board/board_widget.h"
#include "support/real_window.h"
#include "support/wait.h"
#include "support/xdotool.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct BoardSizeBoxes : RealWindowTest {
    std::atomic<bool> gateOpen{false};
    std::mutex mutex;
    std::vector<QSize> made;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        makeWindow(true);
        // The memory of a large board is held back until the test lets it be made.
        setBoardMemoryMaker(state->board.canvases,
                            [this](QSize size, const Colour(&fills)[3], const std::function<bool()>& abandon) {
                                while (!gateOpen && !abandon())
                                    QThread::msleep(1);
                                BoardMemory memory = filledBoardMemory(size, fills, abandon);
                                if (!memory.main.isNull()) {
                                    const std::lock_guard lock(mutex);
                                    made.push_back(size);
                                }
                                return memory;
                            });
    }
    void TearDown() override
    {
        gateOpen = true;
        if (state)
            state->board.canvases.sizeAsks.reset(); // its thread ends before the maker's state goes
        RealWindowTest::TearDown();
    }
    QLineEdit* box(const char* name) { return window->findChild<QLineEdit*>(QString::fromUtf8(name)); }
    // Clicks into the box, selects its text and types `text` key by key.
    bool typeInto(QLineEdit* edit, const QString& text)
    {
        QWidget* panel = edit->window();
        panel->raise();
        panel->activateWindow();
        return xdotool(at(panel->mapToGlobal(QPoint(3, 3))))
               && xdotool(at(edit->mapToGlobal(edit->rect().center()))
                          << QStringLiteral("click") << QStringLiteral("1"))
               && waitUntil([&] { return edit->hasFocus(); }, 3000)
               && xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")})
               && xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text})
               && waitUntil([&] { return edit->text() == text; }, 5000);
    }
    QSize boardSize() const { return state->board.canvases.mainBoard.size(); }
};

TEST_F(BoardSizeBoxes, TheWindowTakesEveryDigitWhileALargeBoardIsMadeAndTheLastSizeWins)
{
    window->menus().action(QStringLiteral("工具/属性面板"))->trigger();
    QLineEdit* width = box("画板宽框");
    QLineEdit* height = box("画板高框");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(height, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(width->window()));
    const int startHeight = boardSize().height();

    // 5000 × the board's height is large: the digits before it are taken at once.
    ASSERT_TRUE(typeInto(width, QStringLiteral("5000")));
    EXPECT_EQ(boardSize(), QSize(500, startHeight)) << "the window answered, the large board is not made yet";
    EXPECT_TRUE(boardSizePending(state->board.canvases));

    // The height's digits go with the width typed before it.
    ASSERT_TRUE(typeInto(height, QStringLiteral("5000")));
    EXPECT_EQ(boardSize(), QSize(5000, 50));
    EXPECT_EQ(window->board()->size(), QSize(5000, 50));
    EXPECT_EQ(wantedBoardSize(state->board.canvases), QSize(5000, 5000));

    gateOpen = true;
    // The memory is made by a thread of low priority: on a busy machine it may take long.
    ASSERT_TRUE(waitUntil([&] { return !boardSizePending(state->board.canvases); }, 300000));
    EXPECT_EQ(boardSize(), QSize(5000, 5000));
    EXPECT_EQ(state->board.canvases.compositeBoard.size(), QSize(5000, 5000));
    EXPECT_EQ(state->board.canvases.savedBoard.size(), QSize(5000, 5000));
    EXPECT_TRUE(waitUntil([&] { return window->board()->size() == QSize(5000, 5000); }, 3000));
    const std::lock_guard lock(mutex);
    EXPECT_EQ(made, std::vector<QSize>{QSize(5000, 5000)}) << "the sizes typed over were not made";
}

} // namespace
