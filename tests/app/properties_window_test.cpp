// SPDX-License-Identifier: GPL-3.0-or-later
// The properties panel, 喷枪, 橡皮, 取色 and the board's size on the real main window
// (offscreen): the window's own timers, controls and settings file.
#include "app/app_state.h"
#include "app/main_window.h"
#include "board/board_widget.h"
#include "board/properties_panel.h"
#include "board/tools/eraser_tool.h"
#include "board/tools/spray_tool.h"
#include "codec/picture.h"
#include "core/settings.h"
#include "export/decompose_gif_dialog.h"
#include "platform/colour_picker.h"
#include "platform/gbk.h"
#include "support/fakes.h"
#include "support/gif_builder.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QScreen>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

struct PropertiesWindow : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    std::unique_ptr<MainWindow> window;

    void SetUp() override { start(); }
    void TearDown() override
    {
        window.reset();
        ColourPicker::setChooser({});
    }
    void start()
    {
        window.reset();
        state = initProgram();
        state->core.prompts = std::make_unique<FakePrompts>();
        window = std::make_unique<MainWindow>(*state, folder.path());
        ASSERT_TRUE(window->ready());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void chooseTool(int index)
    {
        window->toolBar()->findChild<QAction*>(QStringLiteral("工具条1/%1").arg(index))->trigger();
    }
    PropertiesPanel* panel() const { return window->findChild<PropertiesPanel*>("PropertiesPanel"); }
    template <typename W>
    W* control(const char* name) const
    {
        return panel()->findChild<W*>(QString::fromUtf8(name));
    }
    BoardWidget* board() const { return window->board(); }
    // The frame Ctrl+P stores from the board, decoded.
    QImage storeBoardAsFrame()
    {
        QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
        const int n = state->core.frameStore.count();
        const std::optional<QByteArray> bytes = state->core.frameStore.readFramePicture(n);
        const std::optional<QImage> picture = bytes ? decodePicture(*bytes) : std::nullopt;
        return picture ? picture->convertToFormat(QImage::Format_RGB32) : QImage();
    }
};

TEST_F(PropertiesWindow, ChoosingRectangleOpensThePanelLeftOfTheWindowWithItsCornerControls)
{
    EXPECT_EQ(panel(), nullptr) << "not loaded at start";
    window->move(400, 50);
    chooseTool(4);
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(panel()->size(), QSize(187, 577));
    EXPECT_EQ(panel()->frameGeometry().top(), window->frameGeometry().top());
    EXPECT_EQ(panel()->frameGeometry().right() + 1, window->frameGeometry().left()) << "left of the window";
    // Closed, it stays closed when a tool is chosen; the menu shows it again, and with no
    // room left of the window it stays on the screen.
    panel()->close();
    chooseTool(4);
    EXPECT_FALSE(panel()->isVisible());
    window->move(0, 50);
    window->menus().action("工具/属性面板")->trigger();
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(panel()->frameGeometry().left(), window->screen()->availableGeometry().left());
    EXPECT_TRUE(window->menus().action("工具/属性面板")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("选择框_圆角矩")->isVisible());

    // Rounded corners reach the next rectangle.
    control<QCheckBox>("选择框_圆角矩")->click();
    control<QLineEdit>("编辑框3")->setText("25");
    QTest::mousePress(board(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(board(), QPoint(80, 60));
    QTest::mouseRelease(board(), Qt::LeftButton, {}, QPoint(80, 60));
    ASSERT_EQ(state->board.document.shapeList.count(), 1);
    EXPECT_EQ(state->board.document.shapeList.at(1).points.first(), QPoint(25, 10));

    chooseTool(3);
    EXPECT_FALSE(control<QCheckBox>("选择框_圆角矩")->isVisible());
    panel()->close();
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_FALSE(window->menus().action("工具/属性面板")->isChecked());
}

TEST_F(PropertiesWindow, APenColourWithNoSelectionIsSavedAsGbkAndUsedAfterARestart)
{
    ColourPicker::setChooser([](Colour, QWidget*) -> std::optional<Colour> { return 255; });
    chooseTool(2);
    QTest::mouseClick(control<ColourPicker>("颜色器_画笔色"), Qt::LeftButton);
    EXPECT_EQ(state->board.canvases.mainBoard.penColour(), 255u);
    const QByteArray ini = folder.read(kSettingsFileName);
    EXPECT_TRUE(ini.contains(toGbk(QStringLiteral("[绘图]"))));
    EXPECT_TRUE(ini.contains(toGbk(QStringLiteral("画笔颜色=255"))));

    start();
    EXPECT_EQ(state->board.canvases.mainBoard.penColour(), 255u);
    chooseTool(2);
    EXPECT_EQ(control<ColourPicker>("颜色器_画笔色")->colour(), 255u);
}

TEST_F(PropertiesWindow, ASprayStrokeChangesTheStoredFrame)
{
    chooseTool(8);
    ColourPicker::setChooser([](Colour, QWidget*) -> std::optional<Colour> { return 0x0000FF; });
    QTest::mouseClick(control<ColourPicker>("颜色器_喷枪"), Qt::LeftButton);
    control<QLineEdit>("编辑框1")->setText("25");
    EXPECT_EQ(state->board.tools.options.sprayRadius, 12);
    const QImage before = storeBoardAsFrame();

    ToolTimer& spray = state->board.tools.timers.timer(kSprayTimer);
    QTest::mousePress(board(), Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(spray.fire()); // 时钟_喷射 ticks
    QTest::mouseMove(board(), QPoint(140, 110));
    ASSERT_TRUE(spray.fire());
    QTest::mouseRelease(board(), Qt::LeftButton, {}, QPoint(140, 110));
    EXPECT_FALSE(state->board.tools.timers.timer(kSprayTimer).isActive());
    ASSERT_EQ(state->board.document.shapeList.count(), 1);

    const QImage after = storeBoardAsFrame();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    EXPECT_EQ(after.pixel(0, 0), before.pixel(0, 0));
}

TEST_F(PropertiesWindow, AnEraserStrokeChangesTheStoredFrame)
{
    chooseTool(4);
    QTest::mousePress(board(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(board(), QPoint(200, 100));
    QTest::mouseRelease(board(), Qt::LeftButton, {}, QPoint(200, 100));
    const QImage before = storeBoardAsFrame();

    chooseTool(10);
    QLabel* outline = window->eraserLabel();
    EXPECT_TRUE(outline->isVisible());
    EXPECT_TRUE(control<QLineEdit>("编辑框_橡皮宽")->isVisible());
    control<QLineEdit>("编辑框_橡皮宽")->setText("20");
    EXPECT_EQ(outline->width(), 20);
    ASSERT_TRUE(state->board.tools.timers.timer(kEraserTimer).fire()); // 橡皮时钟 puts the outline on the board
    EXPECT_TRUE(QRect(QPoint(0, 0), board()->size()).contains(outline->geometry()));

    QTest::mouseMove(board(), QPoint(20, 60));
    QTest::mousePress(board(), Qt::LeftButton, {}, QPoint(20, 60));
    QTest::mouseMove(board(), QPoint(25, 60));
    QTest::mouseRelease(board(), Qt::LeftButton, {}, QPoint(25, 60));
    const QImage after = storeBoardAsFrame();
    EXPECT_EQ(before.pixel(20, 60), qRgb(0, 0, 0)) << "the rectangle's left edge";
    EXPECT_EQ(after.pixel(20, 60), qRgb(255, 255, 255));
    EXPECT_EQ(state->board.document.shapeList.at(1).kind, QStringLiteral("图片"));
}

// The eraser's timer ticks into the window's controls: it must not come due once the
// window is gone (the address sanitizer would see the freed outline).
TEST_F(PropertiesWindow, TheEraserTimerStopsWithTheWindow)
{
    chooseTool(10);
    ASSERT_TRUE(state->board.tools.timers.timer(kEraserTimer).isActive());
    window.reset();
    QTest::qWait(80);
    EXPECT_FALSE(state->board.tools.timers.timer(kEraserTimer).isActive());
}

TEST_F(PropertiesWindow, ColourPickHandsTheHoveredColourToThePressedPicker)
{
    chooseTool(2);
    state->board.canvases.mainBoard.setPixel(30, 40, 0x00FF00);
    ColourPicker::setChooser([](Colour, QWidget*) -> std::optional<Colour> { return std::nullopt; });
    QTest::mouseClick(control<ColourPicker>("颜色器_刷子色"), Qt::LeftButton); // arms, cancels the dialog

    chooseTool(11);
    EXPECT_TRUE(control<QLineEdit>("编辑框_颜色值")->isVisible());
    QTest::mouseMove(board(), QPoint(30, 40));
    EXPECT_EQ(control<QLineEdit>("编辑框_颜色值")->text(), "65280");
    QTest::mouseClick(board(), Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(control<ColourPicker>("颜色器_刷子色")->colour(), 0x00FF00u);
    EXPECT_EQ(state->board.canvases.mainBoard.brushColour(), 0x00FF00u);
    EXPECT_TRUE(folder.read(kSettingsFileName).contains(toGbk(QStringLiteral("刷子颜色=65280"))));
    EXPECT_TRUE(window->toolBar()->findChild<QAction*>("工具条1/2")->isChecked()) << "back to 画线";
}

TEST_F(PropertiesWindow, TypedBoardSizeResizesTheBoardAndTheWorkBoards)
{
    chooseTool(2);
    control<QLineEdit>("画板宽框")->setText("320");
    EXPECT_EQ(state->board.canvases.mainBoard.width(), 320);
    EXPECT_EQ(board()->width(), 320);
    EXPECT_EQ(state->board.canvases.compositeBoard.width(), 320);
    EXPECT_EQ(state->board.canvases.savedBoard.width(), 320);
    control<QLineEdit>("画板高框")->setText("-7");
    EXPECT_EQ(state->board.canvases.mainBoard.height(), 1);
    EXPECT_EQ(storeBoardAsFrame().size(), QSize(320, 1));
}

TEST_F(PropertiesWindow, TheSizeBoxesFollowEveryCommandThatResizesTheBoard)
{
    auto files = std::make_unique<FakeFileDialogs>();
    FakeFileDialogs& answers = *files;
    state->core.fileDialogs = std::move(files);
    state->core.commonDialog = std::make_unique<CommonDialog>(answers);
    auto gifFile = [&](const char* name, int w, int h) {
        const QByteArray gif = buildGif(w, h, {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                                        {{QRect(0, 0, w, h), std::vector<quint8>(size_t(w * h), 1)}});
        EXPECT_TRUE(folder.write(QString::fromUtf8(name), gif));
        return folder.file(QString::fromUtf8(name));
    };
    auto trigger = [&](const char* item) {
        window->menus().action(QString::fromUtf8(item))->trigger();
        EXPECT_TRUE(waitForJobs(state->core.jobs)) << item;
    };
    auto shown = [&] {
        return QSize(control<QLineEdit>("画板宽框")->text().toInt(), control<QLineEdit>("画板高框")->text().toInt());
    };
    chooseTool(2);
    ASSERT_NE(panel(), nullptr);
    ASSERT_EQ(shown(), state->board.canvases.mainBoard.size());

    answers.answers = {gifFile("a.gif", 91, 73)};
    trigger("文件/打开GIF动画");
    ASSERT_EQ(state->board.canvases.mainBoard.size(), QSize(91, 73));
    EXPECT_EQ(shown(), QSize(91, 73)) << "打开GIF动画";

    const QString draft = folder.file(QStringLiteral("a.cg"));
    answers.answers = {draft};
    trigger("文件/保存草稿");
    ASSERT_TRUE(QFile::exists(draft));

    trigger("文件/分解GIF动画");
    auto* decompose = window->findChild<DecomposeGifDialog*>();
    ASSERT_NE(decompose, nullptr);
    decompose->showGif(gifFile("b.gif", 57, 39));
    decompose->decompose();
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    ASSERT_EQ(state->board.canvases.mainBoard.size(), QSize(57, 39));
    EXPECT_EQ(shown(), QSize(57, 39)) << "分解GIF动画";

    answers.answers = {draft};
    trigger("文件/打开草稿");
    ASSERT_EQ(state->board.canvases.mainBoard.size(), QSize(91, 73));
    EXPECT_EQ(shown(), QSize(91, 73)) << "打开草稿";

    // A size typed into a box stays as typed while it gives the board's size.
    control<QLineEdit>("画板宽框")->setText("0");
    EXPECT_EQ(state->board.canvases.mainBoard.width(), 1);
    EXPECT_EQ(control<QLineEdit>("画板宽框")->text(), "0");
}

TEST_F(PropertiesWindow, DraggingTheCornerHandleResizesTheBoardAndTheNextFrame)
{
    QWidget* client = window->clientArea();
    QLabel* corner = window->handleCorner();
    EXPECT_FALSE(corner->isVisible()) << "hidden at start";
    const QPoint free(client->width() - 5, 40); // right of the board, under the toolbar
    ASSERT_EQ(client->childAt(free), nullptr);
    QTest::mouseClick(client, Qt::LeftButton, {}, free);
    ASSERT_TRUE(corner->isVisible());
    EXPECT_EQ(corner->pos(), board()->geometry().bottomRight() + QPoint(1, 1));

    QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(3, 4));
    QMouseEvent move(QEvent::MouseMove, corner->mapFromGlobal(client->mapToGlobal(QPoint(404, 334))),
                     client->mapToGlobal(QPoint(404, 334)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(corner, &move);
    EXPECT_EQ(state->board.canvases.mainBoard.size(), QSize(400, 334 - 5 - board()->y()));
    QTest::mouseRelease(corner, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_EQ(state->board.canvases.compositeBoard.size(), state->board.canvases.mainBoard.size());
    EXPECT_EQ(storeBoardAsFrame().size(), state->board.canvases.mainBoard.size());

    QTest::mouseClick(client, Qt::LeftButton, {}, QPoint(client->width() - 5, 40));
    EXPECT_FALSE(corner->isVisible());
}

} // namespace
