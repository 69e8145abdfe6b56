// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_store.h"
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
    EXPECT_EQ(writeGifAnimation(store, settings, 0, path, hooks, &why), GifSaveResult::failed);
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
    ASSERT_EQ(writeGifAnimation(store, settings, 3, path, hooks), GifSaveResult::saved);
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(events, 5);
    const auto first = decodePicture(out.read(QStringLiteral("d.gif")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(20, 10));
    EXPECT_EQ(first->pixel(3, 3), qRgb(0, 20, 200));
}

}  // namespace
