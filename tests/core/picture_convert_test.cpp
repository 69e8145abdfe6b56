// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/picture_convert.h"

#include "codec/picture.h"
#include "support/log_capture.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A few flat colour regions: well under 256 colours, with edges JPEG will blur.
QImage regions()
{
    QImage image(13, 11, QImage::Format_RGB32);
    image.fill(qRgb(250, 250, 250));
    QPainter painter(&image);
    painter.fillRect(0, 0, 6, 5, QColor(200, 30, 40));
    painter.fillRect(6, 0, 7, 5, QColor(20, 160, 60));
    painter.fillRect(0, 5, 6, 6, QColor(30, 40, 210));
    painter.fillRect(9, 7, 3, 3, QColor(0, 0, 0));
    painter.end();
    image.setPixel(12, 10, qRgb(255, 255, 0));
    return image;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

} // namespace

TEST(ConvertPictureFormat, EncodesEachFormat)
{
    const QImage source = regions();
    const QByteArray bmp = encodeBmp(source);
    const struct {
        int format;
        QList<QByteArray> magics;
        bool exact;
    } cases[] = {
        {1, {"BM"}, true},
        {2, {bytes({0xFF, 0xD8})}, false},
        {3, {"GIF89a"}, true}, // fewer than 256 colours survive unchanged
        {4, {QByteArray("II*\0", 4), QByteArray("MM\0*", 4)}, true},
        {5, {bytes({0x89, 0x50, 0x4E, 0x47})}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        QByteArray out;
        ASSERT_TRUE(convertPictureFormat(bmp, c.format, out));
        bool magicFound = false;
        for (const QByteArray& magic : c.magics)
            magicFound = magicFound || out.startsWith(magic);
        EXPECT_TRUE(magicFound) << out.left(8).toHex().constData();
        const auto back = decodePicture(out);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->size(), source.size());
        if (c.exact) {
            EXPECT_EQ(back->convertToFormat(QImage::Format_RGB32), source);
        }
    }
}

TEST(ConvertPictureFormat, SameVariableAsInputAndOutput)
{
    QByteArray picture = encodeBmp(regions());
    const QByteArray original = picture;
    ASSERT_TRUE(convertPictureFormat(picture, 5, picture));
    EXPECT_TRUE(picture.startsWith("\x89PNG"));
    EXPECT_EQ(original.left(2), "BM"); // the shared copy was not written through
    const auto back = decodePicture(picture);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, regions());
}

TEST(ConvertPictureFormat, FailureLeavesOutputUntouched)
{
    const QByteArray bmp = encodeBmp(regions());
    // Format 0 asks for no conversion; every other failure is a picture kept as it was
    // without the user knowing, so it must reach the log.
    const struct {
        const char* name;
        QByteArray input;
        int format;
        bool warns;
    } cases[] = {
        {"format 0", bmp, 0, false},
        {"format 6", bmp, 6, true},
        {"format -1", bmp, -1, true},
        {"empty", QByteArray(), 2, true},
        {"garbage", QByteArray("no picture here, just text"), 5, true},
        {"truncated bmp", bmp.left(bmp.size() / 2), 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WarningCapture log;
        const QByteArray before("previous contents");
        QByteArray out = before;
        EXPECT_FALSE(convertPictureFormat(c.input, c.format, out));
        EXPECT_EQ(out, before);

        QByteArray same = c.input;
        EXPECT_FALSE(convertPictureFormat(same, c.format, same));
        EXPECT_EQ(same, c.input);
        EXPECT_EQ(log.warnings("tamberly.core").size(), c.warns ? 2 : 0)
            << log.warnings("tamberly.core").join('\n').toStdString();
    }
}
