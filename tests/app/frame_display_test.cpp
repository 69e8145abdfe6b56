// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_state.h"
#include "board/frame_display.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "core/frame_marks.h"
#include "codec/picture.h"
#include "support/fakes.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QByteArray solidBmp(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return encodeBmp(image);
}

int markerShapes(const BoardDocument& document)
{
    int n = 0;
    for (const ShapeRecord& s : document.shapeList)
        n += isFrameBackground(s) ? 1 : 0;
    return n;
}

struct FrameDisplay : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        state->core.prompts = std::make_unique<FakePrompts>();
        window = std::make_unique<MainWindow>(*state, folder.path());
        ASSERT_TRUE(window->ready());
        fill();
    }
    // Frames 1-4: red 30 wide, green 31, blue 32 and grey 33, in place of any there.
    void fill()
    {
        FrameStore& store = state->core.frameStore;
        ASSERT_TRUE(store.clearFrameStore());
        const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(9, 9, 9)};
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(store.addFrame(solidBmp(30 + i, 20, colours[i]), 0, false, 100 * (i + 1)));
        refreshFrameMarks(store, window->frameView(), true);
    }
    void TearDown() override { window.reset(); }
    void choose(int row)
    {
        window->framePanel()->frameList()->setCurrentItem(window->framePanel()->frameList()->topLevelItem(row));
    }
};

TEST_F(FrameDisplay, ChoosingARowPutsThatFrameUnderTheShapes)
{
    ShapeRecord user;
    user.kind = kKindRectangle;
    user.rect = Rect{1, 1, 5, 5};
    state->board.document.addShape(user);

    const Colour before = state->board.canvases.mainBoard.pixel(20, 15);
    choose(2);
    EXPECT_EQ(window->framePanel()->statusText(), QStringLiteral("当前帧：3"));
    EXPECT_EQ(state->core.currentFrame, 3);
    EXPECT_EQ(window->framePanel()->delayBox()->text(), QStringLiteral("300"));
    // The frame is read and decoded off the window's thread: the board shows what it
    // showed until the picture is ready, then the event loop puts it in place.
    EXPECT_EQ(state->board.canvases.mainBoard.pixel(20, 15), before);
    ASSERT_TRUE(waitForFramesShown(state->board.canvases));
    ASSERT_EQ(state->board.document.shapeList.count(), 2);
    EXPECT_TRUE(isFrameBackground(state->board.document.shapeList.at(1)));
    EXPECT_EQ(state->board.document.shapeList.at(1).rect, (Rect{0, 0, 32, 20}));
    EXPECT_EQ(state->board.document.shapeList.at(2).kind, kKindRectangle);
    // The redraw shows the frame on the board.
    EXPECT_EQ(state->board.canvases.mainBoard.pixel(20, 15), 0xFF0000u); // blue as 0x00BBGGRR

    choose(0);
    settleFrameShowing(state->board.canvases);
    EXPECT_EQ(markerShapes(state->board.document), 1);
    EXPECT_EQ(state->board.document.shapeList.at(1).rect, (Rect{0, 0, 30, 20}));
    EXPECT_EQ(state->board.document.pictures.liveCount(), 1); // the old frame's picture was let go
}

TEST_F(FrameDisplay, DeletingTheCurrentRowShowsTheNextFrameDecodedOnce)
{
    window->framePanel()->selectRow(1);
    ASSERT_EQ(state->core.currentFrame, 2);
    window->menus().action(QStringLiteral("帧操作/删除帧"))->trigger();
    ASSERT_EQ(state->core.frameStore.count(), 3);
    EXPECT_EQ(window->framePanel()->currentRow(), 1);
    EXPECT_EQ(state->core.currentFrame, 2);
    ASSERT_TRUE(waitForFramesShown(state->board.canvases));
    // The frame after the deleted one (blue, 32 wide) is shown, and is the one under the shapes.
    EXPECT_EQ(state->board.canvases.mainBoard.pixel(20, 15), 0xFF0000u);
    const ShapeRecord& under = state->board.document.shapeList.at(1);
    ASSERT_TRUE(isFrameBackground(under));
    EXPECT_EQ(under.rect, (Rect{0, 0, 32, 20}));
    // Both show one decoding of its bytes.
    const QImage* picture = state->board.document.pictures.picture(under.picture);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->cacheKey(), state->board.canvases.compositeBoard.backgroundPicture().cacheKey());
}

// Whatever takes the board's picture takes it with the frame asked for in place.
TEST_F(FrameDisplay, TheBoardTakenWhileAFrameIsReadHoldsThatFrame)
{
    choose(2);
    window->menus().action(QStringLiteral("帧操作/添加画板内容"))->trigger();
    ASSERT_EQ(state->core.frameStore.count(), 5);
    const std::optional<QImage> added = decodePicture(*state->core.frameStore.readFramePicture(5));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->pixel(20, 15), qRgb(0, 0, 255)); // frame 3
}

TEST_F(FrameDisplay, AStaleRowChangesNothing)
{
    choose(1);
    ASSERT_TRUE(state->core.frameStore.clearFrameStore()); // rows stay, as during a recording
    choose(3);
    EXPECT_EQ(state->core.currentFrame, 2);
    EXPECT_EQ(window->framePanel()->statusText(), QStringLiteral("当前帧：2"));
}

TEST_F(FrameDisplay, ShowFramePictureShowsOnlyTheFrame)
{
    ShapeRecord user;
    user.kind = kKindRectangle;
    user.rect = Rect{0, 0, 10, 10};
    state->board.document.addShape(user);
    showFramePicture(state->core.frameStore, state->board.canvases, 4);
    settleFrameShowing(state->board.canvases);
    EXPECT_EQ(state->board.canvases.mainBoard.pixel(5, 5), 0x090909u);
    EXPECT_EQ(state->board.document.shapeList.count(), 1);
    const Colour before = state->board.canvases.mainBoard.pixel(1, 1);
    showFramePicture(state->core.frameStore, state->board.canvases, 5); // no such frame
    showFramePicture(state->core.frameStore, state->board.canvases, 0);
    EXPECT_FALSE(frameShowingPending(state->board.canvases));
    EXPECT_EQ(state->board.canvases.mainBoard.pixel(1, 1), before);
}

TEST_F(FrameDisplay, TheBoardBecomesAFrameWithoutHandles)
{
    BoardState& board = state->board;
    board.canvases.mainBoard.setPixel(3, 4, 0x0000FF);
    board.overlay.handlesDrawn = true;
    window->menus().action(QStringLiteral("帧操作/添加画板内容"))->trigger();
    ASSERT_EQ(state->core.frameStore.count(), 5);
    EXPECT_FALSE(board.overlay.handlesDrawn);
    EXPECT_EQ(state->core.frameStore.readFramePicture(5), encodeBmp(board.canvases.mainBoard.image()));
    EXPECT_EQ(window->framePanel()->rowCount(), 5);
}

TEST_F(FrameDisplay, AnAppendedEmptyFrameBecomesTheCurrentFrame)
{
    choose(0);
    window->menus().action(QStringLiteral("帧操作/添加空帧"))->trigger();
    EXPECT_EQ(window->framePanel()->currentRow(), 4);
    EXPECT_EQ(state->core.currentFrame, 5);
    EXPECT_EQ(window->framePanel()->statusText(), QStringLiteral("当前帧：5"));
    // 修改当前帧 now stores the board in the new frame and leaves frame 1 alone.
    const std::optional<QByteArray> first = state->core.frameStore.readFramePicture(1);
    window->framePanel()->replaceButton()->click();
    EXPECT_EQ(state->core.frameStore.readFramePicture(1), first);
    EXPECT_GT(state->core.frameStore.frame(5).length, 0);

    // Appending again while the new row is current still announces the new one.
    window->menus().action(QStringLiteral("帧操作/添加空帧"))->trigger();
    EXPECT_EQ(state->core.currentFrame, 6);
}

TEST_F(FrameDisplay, ANegativeDelayInTheBoxIsStoredAndShownAsZero)
{
    // Every command that takes the delay box's text: the new frame gets 0, and its row says so.
    for (const char* text : {"-5", "-5x"}) {
        SCOPED_TRACE(text);
        for (const char* command : {"帧操作/添加空帧", "帧操作/添加画板内容"}) {
            // (a new row made current puts its delay into the box: the text is typed again)
            window->framePanel()->delayBox()->setText(QString::fromUtf8(text));
            window->menus().action(QString::fromUtf8(command))->trigger();
            const int n = state->core.frameStore.count();
            EXPECT_EQ(state->core.frameStore.frame(n).delayMs, 0) << command;
            EXPECT_EQ(window->framePanel()->delayCell(n - 1), QStringLiteral("0")) << command;
        }
    }
}

TEST_F(FrameDisplay, DeleteCommandsGoThroughThePanel)
{
    auto& prompts = static_cast<FakePrompts&>(*state->core.prompts);
    choose(1);
    window->framePanel()->frameList()->topLevelItem(1)->setSelected(true);
    window->framePanel()->frameList()->topLevelItem(3)->setSelected(true);
    window->menus().action(QStringLiteral("帧操作/删除帧"))->trigger();
    EXPECT_EQ(state->core.frameStore.count(), 2);
    EXPECT_EQ(window->framePanel()->rowCount(), 2);
    // The current row went: the row that took its place is current, once, and nothing is
    // left selected.
    EXPECT_EQ(window->framePanel()->currentRow(), 1);
    EXPECT_EQ(state->core.currentFrame, 2);
    EXPECT_TRUE(window->framePanel()->selectedRows().empty());
    EXPECT_EQ(window->framePanel()->statusText(), QStringLiteral("帧数：2"));

    prompts.yesNoAnswers = {true};
    window->menus().action(QStringLiteral("帧操作/全部删除"))->trigger();
    EXPECT_EQ(state->core.frameStore.count(), 0);
    EXPECT_EQ(window->framePanel()->rowCount(), 0);
}

} // namespace
