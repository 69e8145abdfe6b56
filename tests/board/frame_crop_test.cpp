// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting every frame to a band.
#include "board/board_fixture.h"
#include "board/frame_crop.h"
#include "board/frame_display.h"
#include "codec/picture.h"
#include "core/frame_store.h"
#include "support/temp_folder.h"

namespace {

// A picture whose pixel (x, y) is (x, y, seed): every pixel tells where it came from.
QImage coordinates(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x, y, seed));
    return image;
}

struct FrameCrop : SmallBoard {
    TempFolder folder;
    FrameStore store;

    void SetUp() override
    {
        SmallBoard::SetUp();
        board.canvases.mainBoard.setBackgroundColour(kGreen);
        ASSERT_TRUE(store.create(folder.path()));
        ASSERT_TRUE(store.addFrame(encodeBmp(coordinates(200, 100, 1))));
        ASSERT_TRUE(store.addFrame(encodePng(coordinates(60, 40, 2)))); // smaller than the band reaches
        ASSERT_TRUE(store.addFrame(encodeJpeg(coordinates(200, 100, 3), 100)));
    }
    QImage frame(int n)
    {
        const std::optional<QByteArray> bytes = store.readFramePicture(n);
        return bytes ? decodePicture(*bytes).value_or(QImage()) : QImage();
    }
};

TEST_F(FrameCrop, EveryFrameHoldsWhatLayInTheBand)
{
    const Rect band{10, 20, 110, 70};
    ASSERT_TRUE(cropFramesToBand(store, board.document, board.canvases, band, 0, 1));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const QImage cut = frame(n);
        ASSERT_EQ(cut.size(), QSize(100, 50));
        if (n != 3) { // lossless frames: exact pixels
            EXPECT_EQ(cut.pixel(0, 0), qRgb(10, 20, n));
            EXPECT_EQ(cut.pixel(49, 19), qRgb(59, 39, n));
        }
        EXPECT_EQ(store.frame(n).digest.isEmpty(), false);
    }
    EXPECT_EQ(frame(1).pixel(99, 49), qRgb(109, 69, 1));
    // Where the small frame does not reach, the board's background, not the frame before.
    EXPECT_EQ(frame(2).pixel(50, 0), toQRgb(kGreen));
    EXPECT_EQ(frame(2).pixel(0, 20), toQRgb(kGreen));
    const QRgb jpeg = frame(3).pixel(40, 25);
    EXPECT_NEAR(qRed(jpeg), 50, 4);
    EXPECT_NEAR(qGreen(jpeg), 45, 4);
}

TEST_F(FrameCrop, AStoredFormatIsEncodedOnce)
{
    ASSERT_TRUE(cropFramesToBand(store, board.document, board.canvases, Rect{10, 20, 110, 70}, 2, 1));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(store.readFramePicture(n)->startsWith("\xFF\xD8")) << n;
    // The BMP frame's cut is exact, so one JPEG pass over it gives exactly these bytes;
    // a second pass (JPEG of the JPEG) would not.
    EXPECT_EQ(*store.readFramePicture(1), encodeJpeg(coordinates(200, 100, 1).copy(10, 20, 100, 50)));
}

TEST_F(FrameCrop, ShownFrameIsRebuiltFromTheCutFrame)
{
    setFrameBackgroundShape(store, board.document, 2);
    ASSERT_TRUE(cropFramesToBand(store, board.document, board.canvases, Rect{5, 5, 25, 15}, 0, 2));
    ASSERT_TRUE(isFrameBackground(board.document.shapeList.at(1)));
    EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{0, 0, 20, 10}));
    EXPECT_EQ(board.document.pictures.picture(board.document.shapeList.at(1).picture)->pixel(0, 0), qRgb(5, 5, 2));
    EXPECT_EQ(board.document.pictures.liveCount(), 1);
}

TEST_F(FrameCrop, AFrameThatCannotBeReadLeavesEveryFrameAsItWas)
{
    std::vector<QByteArray> before;
    for (int n = 1; n <= 3; ++n)
        before.push_back(*store.readFramePicture(n));
    store.byteFileForTest().failReadOrWrite(2); // the third frame's read
    EXPECT_FALSE(cropFramesToBand(store, board.document, board.canvases, Rect{10, 20, 110, 70}, 0, 1));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(*store.readFramePicture(n), before[size_t(n - 1)]) << n;
}

} // namespace
