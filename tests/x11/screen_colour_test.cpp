// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-colour tool on a real X server: pixels a second client paints on the screen
// are read and found where that client put them.
#include "codec/picture.h"
#include "dialogs/screen_colour_tool.h"
#include "support/log_capture.h"
#include "support/wait.h"

#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A client of its own that shows a picture in a window without a frame at a place.
class PictureClient {
public:
    PictureClient() : conn_(xcb_connect(nullptr, nullptr)) {}
    ~PictureClient()
    {
        if (window_)
            xcb_destroy_window(conn_, window_);
        xcb_disconnect(conn_);
    }
    bool usable() const { return !xcb_connection_has_error(conn_); }

    bool show(const QImage& picture, QPoint at)
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        if (screen->root_depth != 24 && screen->root_depth != 32)
            return false;
        window_ = xcb_generate_id(conn_);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(conn_, screen->root_depth, window_, screen->root, int16_t(at.x()), int16_t(at.y()),
                          uint16_t(picture.width()), uint16_t(picture.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(conn_, window_);
        const xcb_gcontext_t gc = xcb_generate_id(conn_);
        xcb_create_gc(conn_, gc, window_, 0, nullptr);
        // 32 bits a pixel, B G R x in memory: the RGB32 rows as they are.
        const QImage rows = picture.convertToFormat(QImage::Format_RGB32);
        std::vector<uint8_t> data(size_t(rows.sizeInBytes()));
        for (int y = 0; y < rows.height(); ++y)
            std::memcpy(data.data() + size_t(y) * size_t(rows.width()) * 4, rows.constScanLine(y),
                        size_t(rows.width()) * 4);
        xcb_flush(conn_);
        QTest::qWait(100); // mapped before it is painted
        xcb_put_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc, uint16_t(rows.width()), uint16_t(rows.height()), 0,
                      0, 0, screen->root_depth, uint32_t(data.size()), data.data());
        xcb_free_gc(conn_, gc);
        // A round trip: the server has painted once it answers.
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        return true;
    }

private:
    xcb_connection_t* conn_;
    xcb_window_t window_ = 0;
};

struct ScreenColourOnX : ::testing::Test {
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
    }
};

QImage pattern()
{
    // 32 × 32 of a pattern no desktop shows: red with a few green and blue pixels.
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    for (int i = 3; i < 32; i += 3)
        image.setPixel(i, (i * 7) % 32, qRgb(0, 255, 0));
    image.setPixel(31, 31, qRgb(0, 0, 255));
    return image;
}

TEST_F(ScreenColourOnX, ARedPixelReadsRedAndOffTheScreenReadsMinusOne)
{
    PictureClient client;
    ASSERT_TRUE(client.usable());
    ASSERT_TRUE(client.show(pattern(), QPoint(300, 200)));
    ScreenColorTool tool;
    WarningCapture warnings;
    EXPECT_TRUE(waitUntil([&] { return tool.getPixelColor(300, 200) == 255; }, 5000)) << tool.getPixelColor(300, 200);
    EXPECT_EQ(tool.getPixelColor(331, 231), 0xFF0000); // blue
    EXPECT_EQ(tool.getPixelColor(-1, 0), -1);
    EXPECT_EQ(tool.getPixelColor(0, 100000), -1);
    EXPECT_EQ(tool.getPixelColor(30000, 5), -1);
    // The connection is still fine, and nothing failed on the way.
    EXPECT_EQ(tool.getPixelColor(300, 200), 255);
    EXPECT_EQ(warnings.warnings("tamberly.x11"), QStringList());
}

TEST_F(ScreenColourOnX, APictureShownByAnotherClientIsFoundWhereItIs)
{
    PictureClient client;
    ASSERT_TRUE(client.usable());
    const QImage picture = pattern();
    ASSERT_TRUE(client.show(picture, QPoint(613, 407)));
    ScreenColorTool tool;
    const QByteArray bytes = encodeBmp(picture);
    QPoint found;
    EXPECT_TRUE(waitUntil(
        [&] {
            found = tool.findPictureOnScreen(bytes, 32, 32, 0, 1, {0, 0}, {}, {});
            return found == QPoint(613, 407);
        },
        5000))
        << found.x() << "," << found.y();
    int distance = 0;
    EXPECT_EQ(tool.findAnyColor(QStringLiteral("16711680"), 1, {600, 400}, 60, 60, {}, 0, distance), QPoint(644, 438));
}

} // namespace
