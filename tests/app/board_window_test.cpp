// SPDX-License-Identifier: GPL-3.0-or-later
// Gestures on the real main window (offscreen): toolbar, board mouse, text box keys,
// frame panel boxes and the frame menu.
#include "board/board_widget.h"
#include "board/render.h"
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "board/mouse_machine.h"
#include "board/tools.h"
#include "board/tools/tool_table.h"
#include "codec/picture.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "core/frame_marks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

struct BoardWindow : RealWindowTest {
    void SetUp() override { makeWindow(true); }

    QAction* toolButton(int index)
    {
        return window->toolBar()->findChild<QAction*>(QStringLiteral("工具条1/%1").arg(index));
    }
    void dragOnBoard(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {})
    {
        BoardWidget* board = window->board();
        QTest::mousePress(board, Qt::LeftButton, keys, from);
        QTest::mouseMove(board, (from + to) / 2);
        QTest::mouseMove(board, to);
        QTest::mouseRelease(board, Qt::LeftButton, keys, to);
    }
    FramePanel& panel() { return *window->framePanel(); }
    void selectRows(std::initializer_list<int> rows)
    {
        QTreeWidget* list = panel().frameList();
        list->clearSelection();
        for (int row : rows)
            list->topLevelItem(row)->setSelected(true);
    }
};

TEST_F(BoardWindow, RectangleDraggedAndStoredAsAFrame)
{
    ASSERT_NE(toolButton(4), nullptr);
    toolButton(4)->trigger();
    EXPECT_EQ(currentToolName(state->board.tools), QStringLiteral("矩形"));
    dragOnBoard(QPoint(20, 30), QPoint(60, 50));
    ASSERT_EQ(state->board.document.shapeList.count(), 1);
    EXPECT_EQ(state->board.document.shapeList.at(1).rect, (Rect{20, 30, 60, 50}));

    window->menus().action(QStringLiteral("帧操作/添加画板内容"))->trigger();
    ASSERT_EQ(panel().rowCount(), 1);
    const std::optional<QImage> frame = decodePicture(*state->core.frameStore.readFramePicture(1));
    ASSERT_TRUE(frame);
    EXPECT_EQ(QColor(frame->pixel(20, 30)), QColor(Qt::black));
    EXPECT_EQ(QColor(frame->pixel(59, 49)), QColor(Qt::black));
    EXPECT_EQ(QColor(frame->pixel(40, 40)), QColor(Qt::white));
    EXPECT_EQ(QColor(frame->pixel(60, 50)), QColor(Qt::white));
}

TEST_F(BoardWindow, ClickWithoutDragAddsNothing)
{
    toolButton(5)->trigger();
    QTest::mouseClick(window->board(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(state->board.document.shapeList.isEmpty());
}

TEST_F(BoardWindow, TextBoxCommitsOnCtrlEnter)
{
    toolButton(1)->trigger();
    dragOnBoard(QPoint(30, 30), QPoint(130, 60));
    QPlainTextEdit* box = window->textBox();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), QRect(30, 30, 100, 30));
    box->setPlainText(QStringLiteral("abc"));
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(state->board.document.shapeList.count(), 1);
    EXPECT_EQ(state->board.document.shapeList.at(1).text, QStringLiteral("abc"));
    EXPECT_EQ(state->board.document.shapeList.at(1).rect, (Rect{31, 31, 131, 61}));
    EXPECT_FALSE(box->isVisible());

    // Reopening it shows its text around its rectangle.
    QTest::mouseClick(window->board(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->toPlainText(), QStringLiteral("abc"));
    EXPECT_EQ(box->geometry(), QRect(30, 30, 110, 40));
}

// What is typed in 文字框 takes the room it will take on the board once stored: at
// start-up and after 字体大小框 changes the board's font.
TEST_F(BoardWindow, TheTextBoxWritesAsWideAsTheBoardWill)
{
    const QString sample = QStringLiteral("Text 文字 WWW iii");
    const Canvas& board = state->board.canvases.mainBoard;
    const auto boxWidth = [&] { return QFontMetrics(window->textBox()->font()).horizontalAdvance(sample); };
    EXPECT_EQ(boxWidth(), board.textExtent(sample).width()) << "at start-up";

    toolButton(1)->trigger(); // opens the properties panel
    QLineEdit* sizeBox = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QStringLiteral("字体大小框"))
            sizeBox = qobject_cast<QLineEdit*>(w);
    ASSERT_NE(sizeBox, nullptr);
    sizeBox->setText(QStringLiteral("20"));
    ASSERT_EQ(board.font().size, 20);
    EXPECT_EQ(boxWidth(), board.textExtent(sample).width()) << "after a size change";
}

// Once 文字框 hides (a commit, or a tool chosen), the keys reach the window's commands
// 撤消, 复制 and 粘贴 again: the hidden box must not keep the focus and take them.
TEST_F(BoardWindow, KeysAfterTheTextBoxHidesReachTheWindowsCommands)
{
    BoardState& board = state->board;
    QPlainTextEdit* box = window->textBox();
    auto openText = [&] {
        toolButton(1)->trigger();
        dragOnBoard(QPoint(150, 30), QPoint(250, 60));
        ASSERT_TRUE(box->isVisible());
        ASSERT_EQ(window->focusWidget(), box);
        QTest::keyClicks(box, QStringLiteral("t"));
    };
    auto commitText = [&] {
        openText();
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_FALSE(box->isVisible());
    };
    auto rectangle = [&] {
        toolButton(4)->trigger();
        dragOnBoard(QPoint(20, 30), QPoint(60, 50));
    };
    // The key goes where the window's keyboard focus is, as a real key press does.
    auto press = [&](Qt::Key key) {
        QWidget* focus = window->focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key, Qt::ControlModifier);
    };

    // Each key on a board of its own: a text and a rectangle.
    commitText();
    rectangle();
    ASSERT_EQ(board.document.shapeList.count(), 2);
    press(Qt::Key_Z);
    EXPECT_EQ(board.document.shapeList.count(), 1) << "撤消 after a commit";

    board.document.clearShapes();
    openText();
    rectangle(); // the tool change hides the box
    ASSERT_EQ(board.document.shapeList.count(), 1);
    press(Qt::Key_Z);
    EXPECT_EQ(board.document.shapeList.count(), 0) << "撤消 after a tool change";

    board.document.clearShapes();
    rectangle();
    commitText();
    ASSERT_EQ(board.document.shapeList.count(), 2);
    board.document.selectedShape = 1;
    press(Qt::Key_C);
    EXPECT_EQ(board.document.shapeClipboard.kind, QStringLiteral("矩形")) << "复制 after a commit";

    board.document.clearShapes();
    rectangle();
    board.document.shapeClipboard = board.document.shapeList.at(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("剪贴板文字"));
    commitText();
    ASSERT_EQ(board.document.shapeList.count(), 2);
    press(Qt::Key_V);
    ASSERT_EQ(board.document.shapeList.count(), 3) << "粘贴 after a commit";
    EXPECT_EQ(board.document.shapeList.at(3).kind, QStringLiteral("矩形"));
    toolButton(1)->trigger();
    dragOnBoard(QPoint(150, 80), QPoint(250, 110));
    EXPECT_EQ(box->toPlainText(), QString()) << "the clipboard's text went nowhere";
}

// Enter breaks the line in 文字框; Ctrl+Enter stores the lines as one "文字" shape, drawn
// line under line, and the shape's box covers them all.
TEST_F(BoardWindow, TextBoxTakesSeveralLines)
{
    BoardState& board = state->board;
    toolButton(1)->trigger();
    dragOnBoard(QPoint(30, 30), QPoint(130, 40));
    QPlainTextEdit* box = window->textBox();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->objectName(), QStringLiteral("文字框"));
    QTest::keyClicks(box, QStringLiteral("ab"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(board.document.shapeList.isEmpty());
    EXPECT_TRUE(box->isVisible());
    QTest::keyClicks(box, QStringLiteral("cd"));
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(board.document.shapeList.count(), 1);
    const ShapeRecord& shape = board.document.shapeList.at(1);
    EXPECT_EQ(shape.kind, QStringLiteral("文字"));
    EXPECT_EQ(shape.text, QStringLiteral("ab\ncd"));
    EXPECT_FALSE(box->isVisible());

    // Ink in the band of each line, as committed and as the shape redraws itself.
    const int lineHeight = board.canvases.mainBoard.textExtent(QStringLiteral("ab")).height();
    const auto inkInLine = [&](int line) {
        int ink = 0;
        for (int y = shape.rect.top + line * lineHeight; y < shape.rect.top + (line + 1) * lineHeight; ++y)
            for (int x = shape.rect.left; x < shape.rect.left + 40; ++x)
                ink += board.canvases.mainBoard.pixel(x, y) == board.canvases.mainBoard.textColour();
        return ink;
    };
    for (const char* drawing : {"committed", "redrawn"}) {
        if (drawing == std::string("redrawn"))
            redrawShapes(board.document, board.canvases);
        EXPECT_GT(inkInLine(0), 0) << drawing;
        EXPECT_GT(inkInLine(1), 0) << drawing;
        EXPECT_EQ(inkInLine(2), 0) << drawing;
    }

    // The box covers both lines, so a press on the second line reopens the text.
    EXPECT_GE(shape.rect.bottom - shape.rect.top, 2 * lineHeight);
    QTest::mouseClick(window->board(), Qt::LeftButton, {}, QPoint(35, shape.rect.top + lineHeight + lineHeight / 2));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->toPlainText(), QStringLiteral("ab\ncd"));
}

TEST_F(BoardWindow, RightPressRecordsThePlacementPoint)
{
    toolButton(0)->trigger();
    QTest::mousePress(window->board(), Qt::RightButton, {}, QPoint(77, 66));
    EXPECT_EQ(state->board.document.placementPoint, QPoint(77, 66));
    window->menus().popupMenu()->hide();
}

TEST_F(BoardWindow, ToolbarButtonsFollowTheToolTable)
{
    QStringList disabled;
    for (const ToolRow& row : toolRows()) {
        QAction* button = toolButton(row.index);
        ASSERT_NE(button, nullptr) << row.index;
        const QString caption = QString::fromUtf8(row.caption);
        EXPECT_EQ(button->text().trimmed(), caption) << row.index;
        EXPECT_EQ(button->isEnabled(), row.enabled) << row.index;
        EXPECT_EQ(button->isCheckable(), row.make != nullptr) << row.index;
        if (!button->isEnabled()) {
            disabled << caption;
            continue;
        }
        // An enabled button does something: a tool's shows as chosen and the board takes
        // its tool; 清空 empties the board.
        state->board.document.addShape(ShapeRecord{});
        button->trigger();
        if (row.make) {
            EXPECT_TRUE(button->isChecked()) << row.index;
            EXPECT_EQ(currentToolName(state->board.tools), caption);
        } else {
            EXPECT_TRUE(state->board.document.shapeList.isEmpty()) << row.index;
        }
    }
    // The blank button only.
    EXPECT_EQ(disabled, (QStringList{QString()}));
}

// Every enabled tool's gesture through the window's own host: the toolbar, 主画板's mouse
// events, 文字框's keys and the window's Yes/No box.
TEST_F(BoardWindow, EveryEnabledToolWorksThroughTheWindow)
{
    BoardWidget* widget = window->board();
    BoardState& board = state->board;
    const auto click = [widget](QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at); };
    const auto oneShape = [&board](const QString& kind, Rect rect) {
        ASSERT_EQ(board.document.shapeList.count(), 1);
        EXPECT_EQ(board.document.shapeList.at(1).kind, kind);
        EXPECT_EQ(board.document.shapeList.at(1).rect, rect);
    };
    const auto dragged = [&](const QString& kind) {
        return std::function<void()>([&, kind] {
            dragOnBoard(QPoint(60, 50), QPoint(20, 30));
            oneShape(kind, Rect{20, 30, 60, 50});
        });
    };
    const struct {
        int button;
        std::function<void()> gestureAndCheck;
    } cases[] = {
        {3, dragged(QStringLiteral("直线"))},
        {7, dragged(QStringLiteral("箭头"))},
        {4, dragged(QStringLiteral("矩形"))},
        {5, dragged(QStringLiteral("椭圆"))},
        {2,
         [&] {
             QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(10, 10));
             QTest::mouseMove(widget, QPoint(30, 20));
             QTest::mouseMove(widget, QPoint(25, 40));
             QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(25, 40));
             oneShape(QStringLiteral("画线"), Rect{10, 10, 30, 40});
             EXPECT_EQ(board.document.shapeList.at(1).points, (QList<QPoint>{{10, 10}, {30, 20}, {25, 40}}));
         }},
        {6,
         [&] {
             click(QPoint(10, 10));
             click(QPoint(40, 10));
             click(QPoint(40, 40));
             QTest::mousePress(widget, Qt::RightButton, {}, QPoint(40, 40));
             oneShape(QStringLiteral("多边"), Rect{10, 10, 40, 40});
             EXPECT_EQ(board.document.shapeList.at(1).points, (QList<QPoint>{{10, 10}, {10, 10}, {40, 10}, {40, 40}}));
             EXPECT_FALSE(window->menus().popupMenu()->isVisible()); // the right press ended the polygon
         }},
        {1,
         [&] {
             dragOnBoard(QPoint(30, 30), QPoint(130, 60));
             window->textBox()->setPlainText(QStringLiteral("字"));
             QTest::keyClick(window->textBox(), Qt::Key_Return, Qt::ControlModifier);
             oneShape(QStringLiteral("文字"), Rect{31, 31, 131, 61});
             EXPECT_EQ(board.document.shapeList.at(1).text, QStringLiteral("字"));
         }},
        {0,
         [&] {
             ShapeRecord shape;
             shape.kind = QStringLiteral("矩形");
             shape.rect = Rect{20, 30, 60, 50};
             board.document.addShape(shape);
             dragOnBoard(QPoint(40, 40), QPoint(50, 45));
             oneShape(QStringLiteral("矩形"), Rect{30, 35, 70, 55});
             EXPECT_EQ(board.document.selectedShape, 1);
         }},
        {9,
         [&] {
             QImage frame(200, 150, QImage::Format_RGB32);
             frame.fill(Qt::blue);
             ASSERT_TRUE(state->core.frameStore.addFrame(encodeBmp(frame)));
             prompts->yesNoAnswers = {true};
             dragOnBoard(QPoint(10, 10), QPoint(110, 80));
             ASSERT_FALSE(prompts->shown.empty());
             EXPECT_EQ(prompts->shown.back().text, QStringLiteral("确定剪裁图片吗？"));
             EXPECT_EQ(board.canvases.mainBoard.size(), QSize(100, 70));
             EXPECT_EQ(widget->size(), QSize(100, 70));
             // The frames are cut by a job while the window goes on.
             ASSERT_TRUE(waitForJobs(state->core.jobs));
             EXPECT_EQ(pictureSize(*state->core.frameStore.readFramePicture(1)), QSize(100, 70));
         }},
        {kEmptyBoardButton,
         [&] {
             board.document.addShape(ShapeRecord{});
             board.document.addShape(ShapeRecord{});
             toolButton(kEmptyBoardButton)->trigger();
             EXPECT_TRUE(board.document.shapeList.isEmpty());
         }},
    };
    for (const auto& c : cases) {
        const QAction* button = toolButton(c.button);
        SCOPED_TRACE(button->text().toStdString());
        board.document.clearShapes();
        toolButton(c.button)->trigger();
        c.gestureAndCheck();
    }
}

TEST_F(BoardWindow, FramePanelDelayBoxes)
{
    for (int i = 0; i < 3; ++i)
        window->menus().action(QStringLiteral("帧操作/添加空帧"))->trigger();
    ASSERT_EQ(panel().rowCount(), 3);
    EXPECT_EQ(panel().currentRow(), 2);

    selectRows({0, 2});
    QLineEdit* delay = panel().delayBox();
    delay->clear();
    QTest::keyClicks(delay, QStringLiteral("40"));
    EXPECT_EQ(state->core.frameStore.frame(1).delayMs, 40);
    EXPECT_EQ(state->core.frameStore.frame(2).delayMs, 100);
    EXPECT_EQ(state->core.frameStore.frame(3).delayMs, 40);
    delay->setText(QStringLiteral("999")); // the program's own text changes nothing
    EXPECT_EQ(state->core.frameStore.frame(1).delayMs, 40);

    QLineEdit* factor = panel().factorBox();
    panel().spinUpButton()->click();
    panel().spinUpButton()->click();
    panel().spinUpButton()->click();
    panel().spinUpButton()->click();
    panel().spinUpButton()->click();
    EXPECT_EQ(factor->text(), QStringLiteral("0.5"));
    QTest::keyClick(factor, Qt::Key_Return);
    EXPECT_EQ(state->core.frameStore.frame(1).delayMs, 60);
    EXPECT_EQ(state->core.frameStore.frame(2).delayMs, 150);
    EXPECT_EQ(panel().frameList()->topLevelItem(1)->text(1), QStringLiteral("150"));
    EXPECT_FALSE(state->core.delayFactorEdited);
}

TEST_F(BoardWindow, ReplaceButtonStoresTheBoard)
{
    window->menus().action(QStringLiteral("帧操作/添加空帧"))->trigger();
    panel().frameList()->setCurrentItem(nullptr);
    panel().frameList()->setCurrentItem(panel().frameList()->topLevelItem(0));
    ASSERT_EQ(state->core.currentFrame, 1);
    toolButton(3)->trigger();
    dragOnBoard(QPoint(5, 5), QPoint(50, 5));
    panel().replaceButton()->click();
    const std::optional<QImage> frame = decodePicture(*state->core.frameStore.readFramePicture(1));
    ASSERT_TRUE(frame);
    // Stored in the recording format (JPEG unless set otherwise): near black on white.
    EXPECT_LT(qGray(frame->pixel(20, 5)), 60);
    EXPECT_GT(qGray(frame->pixel(20, 30)), 200);
}

TEST_F(BoardWindow, FrameMenuItemsAreWired)
{
    for (const char* item : {"插入空帧", "添加空帧", "插入画板内容", "添加画板内容", "上移一帧", "下移一帧",
                             "选中帧添加到列表后", "选中帧颠倒帧序", "清除连续相同帧"})
        EXPECT_TRUE(window->menus().action(QStringLiteral("帧操作/") + QString::fromUtf8(item))->isEnabled()) << item;
}

TEST_F(BoardWindow, FrameListMenuRepeatsTheFrameMenuWithoutShortcuts)
{
    QMenu* menu = panel().buildPopupMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> source = window->menus().menu(QStringLiteral("帧操作"))->actions();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), source.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->isSeparator(), source[i]->isSeparator()) << i;
        EXPECT_EQ(items[i]->text(), source[i]->text()) << i;
        EXPECT_TRUE(items[i]->shortcut().isEmpty()) << items[i]->text().toStdString();
    }
    // An item runs the frame menu's operation.
    const auto append =
        std::find_if(items.begin(), items.end(), [](QAction* a) { return a->text() == QStringLiteral("添加空帧"); });
    ASSERT_NE(append, items.end());
    (*append)->trigger();
    EXPECT_EQ(state->core.frameStore.count(), 1);
    delete menu;
}

// 剪裁 runs as a job: frame commands meanwhile say why they wait, and Esc stops it with
// every frame as it was and the rows with them.
TEST_F(BoardWindow, EscStopsTheCropOfEveryFrame)
{
    FrameStore& store = state->core.frameStore;
    QImage picture(320, 240, QImage::Format_RGB32);
    for (int i = 0; i < 150; ++i) {
        picture.fill(qRgb(i, 0, 0));
        ASSERT_TRUE(store.addFrame(encodeBmp(picture), 0, false, 100));
    }
    refreshFrameMarks(store, window->frameView(), true);
    const std::vector<FrameRecord> before = store.frameList();
    const int shortcuts = int(window->findChildren<QShortcut*>().size());
    toolButton(9)->trigger();
    prompts->yesNoAnswers = {true};
    dragOnBoard(QPoint(10, 10), QPoint(110, 80));
    ASSERT_TRUE(state->core.jobs.busy());
    window->menus().action(QStringLiteral("帧操作/添加空帧"))->trigger();
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("正在剪裁所有帧，请等它完成后再试"));
    QTest::keyClick(window->board(), Qt::Key_Escape);
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    EXPECT_EQ(store.frameList(), before);
    EXPECT_EQ(pictureSize(*store.readFramePicture(150)), QSize(320, 240));
    ASSERT_EQ(panel().rowCount(), 150);
    EXPECT_EQ(panel().frameList()->topLevelItem(149)->text(0), QStringLiteral("150"));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("确定剪裁图片吗？")});
    QTest::qWait(10); // the job's Esc goes with it
    EXPECT_EQ(int(window->findChildren<QShortcut*>().size()), shortcuts);
}

// Typing a delay with 100,000 rows selected: every selected frame and row gets it in one
// go, quick enough that the window never waits.
TEST_F(BoardWindow, ADelayForAHundredThousandSelectedRows)
{
    constexpr int kFrames = 100000;
    FrameStore& store = state->core.frameStore;
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(store.addFrame(QByteArray(), 0, false, 100));
    refreshFrameMarks(store, window->frameView(), true);
    ASSERT_EQ(panel().rowCount(), kFrames);
    QTreeWidget* list = panel().frameList();
    list->selectAll();
    list->topLevelItem(7)->setSelected(false);
    QLineEdit* delay = panel().delayBox();
    delay->clear();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClicks(delay, QStringLiteral("5"));
    const qint64 ms = timer.elapsed();
    for (const int n : {1, 7, 8, 50000, kFrames}) {
        EXPECT_EQ(store.frame(n).delayMs, n == 8 ? 100 : 5) << n;
        EXPECT_EQ(list->topLevelItem(n - 1)->text(1), n == 8 ? QStringLiteral("100") : QStringLiteral("5")) << n;
    }
    // Generous for a sanitized build on a busy machine (the release figure is the bench's,
    // job_pauses), but far below asking each selected row for its place in the list.
    EXPECT_LT(ms, 5000);
    std::printf("delay for %d selected rows: %lld ms\n", kFrames - 1, (long long)ms);
}

} // namespace
