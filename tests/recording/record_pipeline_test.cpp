// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/record_pipeline.h"

#include "codec/picture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

QImage filled(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(40, 120, 220));
    return image;
}

// A recorded picture the chosen format cannot encode is still stored, as BMP; that
// fallback is invisible to the user and must show in the log.
TEST(EncodeRecordedPicture, FormatOrBmpFallbackWithWarning)
{
    // JPEG sides stop at 65500 pixels; BMP takes the picture.
    const QImage tooWideForJpeg = filled(70000, 1);
    const struct {
        const char* name;
        PictureFormat format;
        QImage picture;
        QByteArray magic;
        bool warns;
    } cases[] = {
        {"as captured", PictureFormat::asCaptured, filled(8, 6), "BM", false},
        {"bmp", PictureFormat::bmp, filled(8, 6), "BM", false},
        {"png", PictureFormat::png, filled(8, 6), "\x89PNG", false},
        {"jpeg", PictureFormat::jpeg, filled(8, 6), "\xFF\xD8\xFF", false},
        {"jpeg too wide", PictureFormat::jpeg, tooWideForJpeg, "BM", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WarningCapture log;
        const QByteArray bytes = encodeRecordedPicture(c.picture, c.format);
        EXPECT_TRUE(bytes.startsWith(c.magic)) << bytes.left(4).toHex().constData();
        if (c.magic == "BM") {
            EXPECT_EQ(bytes, encodeBmp(c.picture));
        }
        EXPECT_EQ(log.warnings("tamberly.recording").size(), c.warns ? 1 : 0);
    }
}

} // namespace
