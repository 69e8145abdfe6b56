// SPDX-License-Identifier: GPL-3.0-or-later
// Frames shown once read and decoded off the window's thread: what the board ends with.
#include "board/board_fixture.h"
#include "board/frame_display.h"
#include "codec/picture.h"
#include "core/frame_store.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <functional>

namespace {

QByteArray solidBmp(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return encodeBmp(image);
}

struct FrameShowingTest : SmallBoard {
    TempFolder folder;
    FrameStore store;

    void SetUp() override
    {
        SmallBoard::SetUp();
        ASSERT_TRUE(store.create(folder.path()));
        fill();
    }
    // Frames 1-4: red 30 wide, green 31, blue 32 and grey 33, in place of any there.
    void fill()
    {
        ASSERT_TRUE(store.clearFrameStore());
        const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(9, 9, 9)};
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(store.addFrame(solidBmp(30 + i, 20, colours[i]), 0, false, 100));
    }
    const ShapeRecord& under() const { return board.document.shapeList.at(1); }
};

// What happens to the store between a frame being asked for and its picture arriving: the
// board shows frame n as the store holds it when the picture is put in place, whether the
// event loop or a reader of the board puts it there.
TEST_F(FrameShowingTest, AFrameShownIsTheStoresFrameWhenItArrives)
{
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        Rect rect;    // of the frame background shape
        Colour pixel; // at (20, 15) of the board, as 0x00BBGGRR
    };
    const Case cases[] = {
        {"its picture replaced",
         [&] { ASSERT_TRUE(store.replaceFramePicture(3, solidBmp(40, 20, qRgb(0, 255, 0)), 0)); }, Rect{0, 0, 40, 20},
         0x00FF00u},
        {"a frame before it deleted", [&] { ASSERT_EQ(store.deleteFrame(1), 1); }, Rect{0, 0, 33, 20}, 0x090909u},
        {"the store emptied and filled again with other frames",
         [&] {
             ASSERT_TRUE(store.clearFrameStore());
             for (int i = 0; i < 3; ++i)
                 ASSERT_TRUE(store.addFrame(solidBmp(50 + i, 20, qRgb(0, 255, 0)), 0, false, 100));
         },
         Rect{0, 0, 52, 20}, 0x00FF00u},
        {"nothing", [] {}, Rect{0, 0, 32, 20}, 0xFF0000u},
    };
    for (const bool byTheEventLoop : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byTheEventLoop ? ", by the event loop" : ", settled"));
            fill();
            setFrameBackgroundShape(store, board.document, board.canvases, 3);
            c.meanwhile();
            if (byTheEventLoop)
                ASSERT_TRUE(waitForFramesShown(board.canvases));
            else
                settleFrameShowing(board.canvases);
            ASSERT_TRUE(isFrameBackground(under()));
            EXPECT_EQ(under().rect, c.rect);
            EXPECT_EQ(board.canvases.mainBoard.pixel(20, 15), c.pixel);
            EXPECT_EQ(board.document.pictures.liveCount(), 1);
        }
}

// Frames asked for in a row leave the board as they would have, put in place one by one.
TEST_F(FrameShowingTest, AsksInARowEndAsTheyWouldInOrder)
{
    WorkBoards& canvases = board.canvases;
    setFrameBackgroundShape(store, board.document, canvases, 1);
    showFramePicture(store, canvases, 4);
    clearBoardPicture(canvases);
    showFramePicture(store, canvases, 2);
    setFrameBackgroundShape(store, board.document, canvases, 4);
    ASSERT_TRUE(waitForFramesShown(canvases));
    // Frame 4 under the shapes (the last such ask), and the board redrawn with it.
    EXPECT_EQ(under().rect, (Rect{0, 0, 33, 20}));
    EXPECT_EQ(canvases.mainBoard.pixel(20, 15), 0x090909u);
    EXPECT_EQ(board.document.pictures.liveCount(), 1);

    showFramePicture(store, canvases, 2);
    clearBoardPicture(canvases);
    settleFrameShowing(canvases);
    EXPECT_TRUE(canvases.compositeBoard.backgroundPicture().isNull());
    EXPECT_EQ(canvases.mainBoard.pixel(20, 15), canvases.mainBoard.backgroundColour());

    // A frame that does not exist asks nothing; one that is no picture leaves an empty
    // background under the shapes and the board's picture as it was.
    showFramePicture(store, canvases, 9);
    EXPECT_FALSE(frameShowingPending(canvases));
    ASSERT_TRUE(store.addFrame(QByteArray("no picture"), 0, false, 100));
    showFramePicture(store, canvases, 3);
    showFramePicture(store, canvases, 5);
    setFrameBackgroundShape(store, board.document, canvases, 5);
    settleFrameShowing(canvases);
    EXPECT_EQ(under().picture, 0);
    EXPECT_EQ(canvases.mainBoard.pixel(20, 15), canvases.mainBoard.backgroundColour());
}

// The store a frame is asked from, or the document it is to go under the shapes of, goes
// while the ask is still queued: the ask is dropped, whoever puts it in place, and the
// board goes on showing frames asked for afterwards.
TEST_F(FrameShowingTest, AnAskWhoseStoreOrDocumentWentIsDropped)
{
    struct Case {
        const char* name;
        bool storeGoes;
    };
    const Case cases[] = {{"the store", true}, {"the document", false}};
    for (const bool byTheEventLoop : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byTheEventLoop ? ", by the event loop" : ", settled"));
            TempFolder otherFolder;
            auto otherStore = std::make_unique<FrameStore>();
            ASSERT_TRUE(otherStore->create(otherFolder.path()));
            ASSERT_TRUE(otherStore->addFrame(solidBmp(45, 20, qRgb(0, 255, 0)), 0, false, 100));
            auto otherDocument = std::make_unique<BoardDocument>();
            const Colour before = board.canvases.mainBoard.pixel(20, 15);
            const int shapesBefore = board.document.shapeList.count();
            if (c.storeGoes) {
                setFrameBackgroundShape(*otherStore, board.document, board.canvases, 1);
                otherStore.reset();
            } else {
                setFrameBackgroundShape(store, *otherDocument, board.canvases, 2);
                otherDocument.reset();
            }
            if (byTheEventLoop)
                ASSERT_TRUE(waitForFramesShown(board.canvases));
            else
                settleFrameShowing(board.canvases);
            EXPECT_EQ(board.document.shapeList.count(), shapesBefore);
            EXPECT_EQ(board.canvases.mainBoard.pixel(20, 15), before);

            setFrameBackgroundShape(store, board.document, board.canvases, 3);
            settleFrameShowing(board.canvases);
            ASSERT_TRUE(isFrameBackground(under()));
            EXPECT_EQ(under().rect, (Rect{0, 0, 32, 20}));
            EXPECT_EQ(board.canvases.mainBoard.pixel(20, 15), 0xFF0000u);
            clearBoardPicture(board.canvases);
            board.document.clearShapes();
            settleFrameShowing(board.canvases);
        }
}

} // namespace
