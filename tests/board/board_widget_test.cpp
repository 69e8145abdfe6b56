// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_widget.h"
#include "board_fixture.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QRgb shownPixel(BoardWidget& widget, int x, int y)
{
    return widget.grab().toImage().pixel(x, y);
}

using BoardWidgetTest = SmallBoard;

TEST_F(BoardWidgetTest, ShowsTheBoardAndTheOverlayUntilTheBoardChanges)
{
    BoardWidget widget(board.canvases, board.overlay);
    EXPECT_EQ(widget.objectName(), QStringLiteral("主画板"));
    EXPECT_EQ(widget.size(), QSize(80, 60));
    board.canvases.mainBoard.setPixel(10, 10, kRed);
    widget.boardChanged();
    EXPECT_EQ(shownPixel(widget, 10, 10), qRgb(255, 0, 0));

    widget.setOverlay([](QPainter& painter) { painter.fillRect(20, 20, 5, 5, Qt::blue); });
    EXPECT_EQ(shownPixel(widget, 22, 22), qRgb(0, 0, 255));
    EXPECT_EQ(board.canvases.mainBoard.pixel(22, 22), kWhite); // never enters the board

    showCompositeBoard(board.canvases); // a board change through the shared operations
    EXPECT_FALSE(widget.hasOverlay());
    EXPECT_EQ(shownPixel(widget, 22, 22), qRgb(255, 255, 255));
}

TEST_F(BoardWidgetTest, FollowsTheBoardSizeAndLetsGoOfTheBoardWhenDestroyed)
{
    {
        BoardWidget widget(board.canvases, board.overlay);
        board.canvases.mainBoard.resize(120, 30);
        notifyMainBoardChanged(board.canvases);
        EXPECT_EQ(widget.size(), QSize(120, 30));
    }
    EXPECT_FALSE(bool(board.canvases.mainBoardChanged));
}

TEST_F(BoardWidgetTest, MouseEventsLeaveAsSignalsWithTheKeyState)
{
    BoardWidget widget(board.canvases, board.overlay);
    std::vector<std::tuple<int, int, QPoint>> presses; // button, key state, position
    QObject::connect(&widget, &BoardWidget::mousePressed,
                     [&](Qt::MouseButton button, int keys, QPoint at) { presses.emplace_back(int(button), keys, at); });
    int released = 0;
    QObject::connect(&widget, &BoardWidget::mouseReleased, [&](Qt::MouseButton, int, QPoint) { ++released; });

    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int keyState;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, 0},     {Qt::LeftButton, Qt::ControlModifier, 1},
        {Qt::RightButton, Qt::ShiftModifier, 2}, {Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, 3},
        {Qt::LeftButton, Qt::AltModifier, 0},
    };
    for (const Case& c : cases) {
        presses.clear();
        const QPointF at(12, 34);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), c.button, c.button, c.modifiers);
        QCoreApplication::sendEvent(&widget, &press);
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(std::get<0>(presses[0]), int(c.button));
        EXPECT_EQ(std::get<1>(presses[0]), c.keyState);
        EXPECT_EQ(std::get<2>(presses[0]), QPoint(12, 34));
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
    EXPECT_EQ(released, 1);
}

} // namespace
