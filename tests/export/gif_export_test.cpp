// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_store.h"
#include "core/picture_convert.h"
#include "export/gif_export.h"
#include "platform/picture.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(GifExport, LoopCountFromText)
{
    const struct {
        const char* text;
        bool loops;
        int loopCount;
        int writerLoopCount; // -1: no loop block
    } cases[] = {
        {"无限次", true, 0, 0},
        {"禁止循环", false, 0, -1},
        {"3", true, 3, 3},
        {"0", false, 0, -1},
        {"-2", false, 0, -1},
        {"abc", false, 0, -1},
        {"7次", true, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GifAnimationSettings settings;
        settings.loopCount = 99;
        applyLoopText(QString::fromUtf8(c.text), settings);
        EXPECT_EQ(settings.loops, c.loops);
        EXPECT_EQ(settings.loopCount, c.loopCount);
        EXPECT_EQ(gifOptionsFor(settings).loopCount, c.writerLoopCount);
    }
}

TEST(GifExport, DelaysAreTruncatedHundredths)
{
    const struct { qint32 ms, hundredths; } cases[] = {{15, 1}, {9, 0}, {1000, 100}, {700000, 70000}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(gifDelayFromMs(c.ms), c.hundredths) << c.ms;
}

struct GifExportSave : ::testing::Test {
    TempFolder storeFolder;
    TempFolder out;
    FrameStore store;
    GifAnimationSettings settings;

    void SetUp() override
    {
        ASSERT_TRUE(store.create(storeFolder.path()));
        for (int i = 0; i < 5; ++i) {
            QImage image(20, 10, QImage::Format_RGB32);
            image.fill(qRgb(50 * i, 20, 200 - 30 * i));
            ASSERT_TRUE(store.addFrame(encodePng(image), 0, false, 100));
        }
        settings.width = 20;
        settings.height = 10;
        settings.frameCount = store.count();
    }
};

TEST_F(GifExportSave, FailureKeepsWhatWasThere)
{
    const QString path = out.file(QStringLiteral("old.gif"));
    ASSERT_TRUE(out.write(QStringLiteral("old.gif"), "old bytes"));
    GifSaveHooks hooks;
    hooks.progress = [&](int done) {
        if (done == 2)
            while (store.count() > 2)
                store.deleteFrame(store.count()); // frames vanish under the save
    };
    QString why;
    EXPECT_EQ(writeGifAnimation(store, settings, PictureFormat::asCaptured, path, hooks, &why), GifSaveResult::failed);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(out.read(QStringLiteral("old.gif")), QByteArray("old bytes"));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.gif"});
}

TEST_F(GifExportSave, DitheringIsAskedForEveryFrame)
{
    int asked = 0, events = 0;
    GifSaveHooks hooks;
    hooks.dither = [&] { return ++asked % 2 == 0; };
    hooks.letEventsThrough = [&] { ++events; };
    const QString path = out.file(QStringLiteral("d.gif"));
    ASSERT_EQ(writeGifAnimation(store, settings, PictureFormat::gif, path, hooks), GifSaveResult::saved);
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(events, 5);
    const auto first = decodePicture(out.read(QStringLiteral("d.gif")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(20, 10));
    EXPECT_EQ(first->pixel(3, 3), qRgb(0, 20, 200));
}

// 保存格式框: "无" hands each picture over as stored, "jpg" JPEG-encodes it first.
// 16 × 16 pictures have at most 256 colours, so the GIF keeps them exactly.
TEST(GifExport, FrameFormatReachesTheWriter)
{
    TempFolder storeFolder, out;
    FrameStore store;
    ASSERT_TRUE(store.create(storeFolder.path()));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(30, 60, 200));
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            image.setPixel(x, y, qRgb(250, 250, 20));
    const QByteArray stored = encodePng(image);
    ASSERT_TRUE(store.addFrame(stored, 0, false, 100));
    QByteArray jpeg;
    ASSERT_TRUE(convertPictureFormat(stored, PictureFormat::jpeg, jpeg));
    const std::optional<QImage> asJpeg = decodePicture(jpeg);
    ASSERT_TRUE(asJpeg);
    ASSERT_NE(asJpeg->convertToFormat(QImage::Format_RGB32), image); // the conversion shows

    GifAnimationSettings settings;
    settings.width = 16;
    settings.height = 16;
    settings.frameCount = 1;
    const struct { PictureFormat frameFormat; QImage expected; } cases[] = {
        {PictureFormat::asCaptured, image},
        {PictureFormat::bmp, image},
        {PictureFormat::jpeg, asJpeg->convertToFormat(QImage::Format_RGB32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.frameFormat));
        const QString path = out.file(QStringLiteral("f.gif"));
        GifSaveHooks hooks;
        hooks.dither = [] { return false; };
        ASSERT_EQ(writeGifAnimation(store, settings, c.frameFormat, path, hooks), GifSaveResult::saved);
        const std::optional<QImage> written = decodePicture(out.read(QStringLiteral("f.gif")));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->convertToFormat(QImage::Format_RGB32), c.expected);
    }
}

}  // namespace
