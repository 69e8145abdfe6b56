// SPDX-License-Identifier: GPL-3.0-or-later
// The real window on a real X server: a bitmap another client put on the clipboard pastes
// onto the board, and 剪裁 dragged with the mouse cuts every stored frame and the saved GIF.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "board/board_widget.h"
#include "codec/picture.h"
#include "export/save_animation.h"
#include "support/fakes.h"
#include "support/gif_viewed.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "support/xdotool.h"

#include <QAction>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

struct RealBoard : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    FakePrompts* prompts = nullptr;
    FakeFileDialogs* files = nullptr;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        auto fakePrompts = std::make_unique<FakePrompts>();
        prompts = fakePrompts.get();
        state->core.prompts = std::move(fakePrompts);
        files = answeringFileDialogs(*state);
        window = std::make_unique<MainWindow>(*state, folder.path());
        ASSERT_TRUE(window->ready());
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
        window->move(900, 250);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

TEST_F(RealBoard, ABitmapAnotherClientCopiedPastesOntoTheBoard)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "needs xclip";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    picture.setPixel(0, 0, qRgb(0, 0, 255));
    ASSERT_TRUE(folder.write(QStringLiteral("clip.png"), encodePng(picture)));
    // xclip owns the clipboard from its own connection and serves it until it is stopped.
    QProcess owner;
    owner.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"),
                 folder.file(QStringLiteral("clip.png"))});
    ASSERT_TRUE(owner.waitForStarted(5000));
    QTest::qWait(300);

    state->board.document.placementPoint = QPoint(5, 7);
    window->menus().action(QStringLiteral("编辑/从剪贴板粘贴"))->trigger();
    owner.kill();
    owner.waitForFinished(5000);

    ASSERT_EQ(state->board.document.shapeList.count(), 1);
    EXPECT_EQ(state->board.document.shapeList.at(1).rect, (Rect{5, 7, 44, 36}));
    EXPECT_EQ(state->board.canvases.mainBoard.pixel(5, 7), 0xFF0000u);   // blue, 0x00BBGGRR
    EXPECT_EQ(state->board.canvases.mainBoard.pixel(30, 20), 0x0000FFu); // red
    EXPECT_EQ(QColor(window->board()->grab().toImage().pixel(30, 20)), QColor(Qt::red));
}

TEST_F(RealBoard, CropDraggedWithTheMouseCutsEveryFrameAndTheSavedGif)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    CoreState& core = state->core;
    for (int seed : {1, 2, 3}) {
        QImage frame(200, 150, QImage::Format_RGB32);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                frame.setPixel(x, y, qRgb(x, y, seed * 60));
        ASSERT_TRUE(core.frameStore.addFrame(encodeBmp(frame), 0, true, 100));
    }
    window->framePanel()->frameList()->setCurrentItem(window->framePanel()->frameList()->topLevelItem(0));
    QAction* crop = window->toolBar()->findChild<QAction*>(QStringLiteral("工具条1/9"));
    ASSERT_NE(crop, nullptr);
    ASSERT_TRUE(crop->isEnabled());
    QWidget* button = window->toolBar()->widgetForAction(crop);
    BoardWidget* board = window->board();
    const QPoint from(10, 20);
    const QPoint to(110, 70);

    bool cut = false;
    for (int attempt = 0; attempt < 3 && !cut; ++attempt) {
        window->raise();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get(), 2000);
        prompts->yesNoAnswers = {true};
        ASSERT_TRUE(xdotool(at(button->mapToGlobal(button->rect().center())) << "click"
                                                                             << "1"));
        ASSERT_TRUE(xdotool(at(board->mapToGlobal(from)) << "mousedown"
                                                         << "1"));
        ASSERT_TRUE(xdotool(at(board->mapToGlobal((from + to) / 2))));
        ASSERT_TRUE(xdotool(at(board->mapToGlobal(to)) << "mouseup"
                                                       << "1"));
        cut = waitUntil([&] { return state->board.canvases.mainBoard.size() == QSize(100, 50); }, 3000);
    }
    ASSERT_TRUE(cut);
    EXPECT_TRUE(prompts->texts().contains("确定剪裁图片吗？"));
    // The frames are cut by a job while the window goes on.
    ASSERT_TRUE(waitForJobs(core.jobs));
    for (int n = 1; n <= 3; ++n) {
        const std::optional<QImage> frame = decodePicture(*core.frameStore.readFramePicture(n));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->size(), QSize(100, 50));
        // Stored in the recording format (JPEG at start-up): close to the band's corner.
        const QRgb corner = frame->pixel(0, 0);
        EXPECT_NEAR(qRed(corner), 10, 6);
        EXPECT_NEAR(qGreen(corner), 20, 6);
        EXPECT_NEAR(qBlue(corner), n * 60, 6);
        EXPECT_EQ(core.frameStore.readFramePicture(n)->startsWith("\xFF\xD8"), core.frameFormat == PictureFormat::jpeg);
    }

    const QString gif = folder.file(QStringLiteral("cut.gif"));
    files->answers = {gif};
    SaveAnimationRequest request;
    request.loopText = QStringLiteral("0");
    request.dither = [] { return false; };
    ASSERT_TRUE(saveAnimation(window->exportHost(), request));
    ASSERT_TRUE(waitForJobs(core.jobs));
    QFile file(gif);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<QImage> frames = gifFramesAsViewed(file.readAll());
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].size(), QSize(100, 50));
}

} // namespace
