// SPDX-License-Identifier: GPL-3.0-or-later
// The write loop of the four animation formats, driven directly: stopped at any step, a
// write that fails half way, the progress, and the GIF's frames kept from its palette
// pass for its writing pass.
#include "codec/picture.h"
#include "core/frame_store.h"
#include "core/picture_convert.h"
#include "export/avi_writer.h"
#include "export/exe_writer.h"
#include "support/file_size_limit.h"
#include "export/gif_export.h"
#include "export/swf_writer.h"
#include "platform/executor.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

constexpr int kWidth = 160, kHeight = 120;

QImage noise(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y)
        random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), w);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Smooth colours: pictures that code small.
QImage gradient(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x + seed * 20) % 256, (y * 2 + seed * 7) % 256, (x + y + seed) % 256));
    return image;
}

using Write = std::function<WriteResult(FrameStore&, const QString&, const WriteHooks&, QString*)>;

GifAnimationSettings gifSettings(FrameStore& store, QSize size)
{
    GifAnimationSettings settings;
    settings.width = size.width();
    settings.height = size.height();
    settings.frameCount = store.count();
    applyLoopText(QStringLiteral("无限次"), settings);
    return settings;
}

const struct Format {
    const char* name;
    int passes; // over the frames, each counted in the progress
    Write write;
} kFormats[] = {
    {"gif", 2,
     [](FrameStore& store, const QString& path, const WriteHooks& hooks, QString* why) {
         return writeGifAnimation(store, gifSettings(store, QSize(kWidth, kHeight)), PictureFormat::asCaptured, path,
                                  hooks, why);
     }},
    {"avi", 1,
     [](FrameStore& store, const QString& path, const WriteHooks& hooks, QString* why) {
         AviVideo video;
         video.size = QSize(kWidth, kHeight);
         video.rate = 10;
         return writeAviFile(store, video, std::nullopt, path, hooks, why);
     }},
    {"swf", 1,
     [](FrameStore& store, const QString& path, const WriteHooks& hooks, QString* why) {
         SwfMovie movie;
         movie.size = QSize(kWidth, kHeight);
         return writeSwfFile(store, movie, nullptr, path, hooks, why);
     }},
    {"exe", 1,
     [](FrameStore& store, const QString& path, const WriteHooks& hooks, QString* why) {
         return writeExeFile(store, playerProgram(), {}, path, hooks, why);
     }},
};

struct WriteLoop : ::testing::Test {
    TempFolder storeFolder;
    TempFolder out;
    FrameStore store;

    // Frames of noise (or smooth ones), stored in turn as PNG, JPEG and BMP.
    void addFrames(int count, bool smooth = false)
    {
        ASSERT_TRUE(store.create(storeFolder.path()));
        for (int i = 0; i < count; ++i) {
            const QImage image = smooth ? gradient(kWidth, kHeight, i) : noise(kWidth, kHeight, quint32(i + 1));
            const QByteArray bytes = i % 3 == 0 ? encodePng(image) : i % 3 == 1 ? encodeJpeg(image) : encodeBmp(image);
            ASSERT_TRUE(store.addFrame(bytes, 0, false, 100));
        }
    }
    QStringList filesInOut() const
    {
        return QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// A stop at any step, the palette pass's included, ends the write without a file: an old
// file at that name stays as it was, and a new name is left free.
TEST_F(WriteLoop, AStopAtAnyStepLeavesNoFileAndTheOldOneAsItWas)
{
    addFrames(6);
    for (const Format& f : kFormats) {
        const qint64 total = qint64(store.count()) * f.passes;
        for (const qint64 stopAt : {qint64(0), qint64(1), total / 2 + 1, total}) {
            SCOPED_TRACE(std::string(f.name) + " stopped after step " + std::to_string(stopAt));
            ASSERT_TRUE(out.write(QStringLiteral("old"), "old bytes"));
            for (const QString& name : {QStringLiteral("old"), QStringLiteral("new")}) {
                WriteHooks hooks;
                qint64 last = -1;
                hooks.progress = [&](qint64 done, qint64) {
                    last = done;
                    if (done == stopAt)
                        hooks.stop.requestStop();
                };
                QString why;
                EXPECT_EQ(f.write(store, out.file(name), hooks, &why), WriteResult::stopped) << why.toStdString();
                EXPECT_EQ(last, stopAt) << "the write went on after the stop";
            }
            EXPECT_EQ(out.read(QStringLiteral("old")), QByteArray("old bytes"));
            EXPECT_EQ(filesInOut(), QStringList{"old"});
        }
    }
}

// A write that fails half way (the disk full, here a file-size limit) ends the write at
// once with the reason, leaving no file and an old one as it was.
TEST_F(WriteLoop, TheFirstFailedWriteEndsTheWrite)
{
    addFrames(24);
    ASSERT_TRUE(out.write(QStringLiteral("old"), "old bytes"));
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const qint64 total = qint64(store.count()) * f.passes;
        qint64 last = -1;
        WriteHooks hooks;
        hooks.progress = [&](qint64 done, qint64) { last = done; };
        QString why;
        WriteResult result;
        {
            const FileSizeLimit limit(64 * 1024);
            ASSERT_TRUE(limit.ok());
            result = f.write(store, out.file(QStringLiteral("old")), hooks, &why);
        }
        EXPECT_EQ(result, WriteResult::failed);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_LT(last, total) << "every frame was handed on after the write had failed";
        EXPECT_EQ(out.read(QStringLiteral("old")), QByteArray("old bytes"));
        EXPECT_EQ(filesInOut(), QStringList{"old"});
    }
}

// A frame that cannot be read, or whose picture is cut short, ends every format's write
// at that frame with the reason naming it: no other frame goes in its place, no file is
// left.
TEST_F(WriteLoop, ABrokenFrameEndsTheWriteNamingIt)
{
    addFrames(6);
    const FrameRecord third = store.frame(3);
    const QByteArray thirdPicture = *store.readFramePicture(3);
    const struct {
        const char* name;
        std::function<void()> breakIt;
    } cases[] = {
        {"its bytes past the store file's end", [&] { store.frame(3).offset = qint64(1) << 40; }},
        {"its picture cut short",
         [&] { ASSERT_TRUE(store.replaceFramePicture(3, thirdPicture.left(thirdPicture.size() * 2 / 3), 0)); }},
    };
    for (const auto& c : cases) {
        c.breakIt();
        for (const Format& f : kFormats) {
            SCOPED_TRACE(std::string(c.name) + " / " + f.name);
            qint64 last = -1;
            WriteHooks hooks;
            hooks.progress = [&](qint64 done, qint64) { last = done; };
            QString why;
            EXPECT_EQ(f.write(store, out.file(QStringLiteral("new")), hooks, &why), WriteResult::failed);
            EXPECT_EQ(why, QStringLiteral("第 3 帧无法读取或解码"));
            EXPECT_LT(last, qint64(store.count()) * f.passes);
            EXPECT_EQ(filesInOut(), QStringList());
        }
        store.frame(3) = third;
    }
}

// The progress counts from 0, a step as each frame is done from the first on (GIF: the
// palette pass, then the writing pass), up to the total.
TEST_F(WriteLoop, TheProgressMovesFromTheFirstFrame)
{
    addFrames(5);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const qint64 total = qint64(store.count()) * f.passes;
        std::vector<std::pair<qint64, qint64>> seen, expected;
        for (qint64 done = 0; done <= total; ++done)
            expected.emplace_back(done, total);
        WriteHooks hooks;
        hooks.progress = [&](qint64 done, qint64 of) { seen.emplace_back(done, of); };
        QString why;
        ASSERT_EQ(f.write(store, out.file(QString::fromLatin1(f.name)), hooks, &why), WriteResult::saved)
            << why.toStdString();
        EXPECT_EQ(seen, expected);
    }
}

// The palette pass keeps the frames it decoded for the writing pass while they fit its
// budget, and beyond it their pictures in the frame format: no frame is read, or
// converted, twice then. The file is the same whatever is kept.
TEST_F(WriteLoop, GifKeepsThePalettePassFramesWithinItsBudget)
{
    addFrames(6, true);
    for (const PictureFormat format : {PictureFormat::asCaptured, PictureFormat::jpeg}) {
        SCOPED_TRACE(int(format));
        // A decoded frame's bytes; each frame's picture in JPEG takes far less.
        const qint64 image = qint64(kWidth) * kHeight * 4;
        QByteArray jpeg;
        ASSERT_TRUE(convertPictureFormat(*store.readFramePicture(1), PictureFormat::jpeg, jpeg));
        ASSERT_EQ(decodePicture(jpeg)->sizeInBytes(), image);
        ASSERT_EQ(decodePicture(*store.readFramePicture(1))->sizeInBytes(), image);
        ASSERT_LT(jpeg.size() * store.count(), image / 2);
        GifAnimationSettings settings = gifSettings(store, QSize(kWidth, kHeight));
        const QString reference = out.file(QStringLiteral("reference.gif"));
        ASSERT_EQ(writeGifAnimation(store, settings, format, reference, {}), WriteResult::saved);
        const QByteArray expected = out.read(QStringLiteral("reference.gif"));
        const struct {
            const char* name;
            qint64 budget;
            bool readOnce; // else: read again in the writing pass
        } cases[] = {
            {"all decoded", 100 * image, true},
            {"half decoded", 3 * image, false},
            {"none decoded, converted kept", image / 2, format != PictureFormat::asCaptured},
            {"nothing kept", 0, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            settings.keptFramesBudget = c.budget;
            const QString path = out.file(QStringLiteral("kept.gif"));
            ASSERT_EQ(writeGifAnimation(store, settings, format, path, {}), WriteResult::saved);
            EXPECT_EQ(out.read(QStringLiteral("kept.gif")), expected);
            // Every read after the frames' first fails: a frame read again fails the write.
            ASSERT_TRUE(QFile::remove(path));
            store.byteFileForTest().failReadOrWrite(store.count());
            const WriteResult again = writeGifAnimation(store, settings, format, path, {});
            store.byteFileForTest().failReadOrWrite(-1);
            EXPECT_EQ(again, c.readOnce ? WriteResult::saved : WriteResult::failed);
            EXPECT_EQ(out.read(QStringLiteral("kept.gif")), c.readOnce ? expected : QByteArray());
        }
    }
}

// A stop while large frames are being quantized ends the write at once: what is still
// being worked on is left to end on its own.
TEST_F(WriteLoop, AStopDuringALargeFramesQuantizationEndsTheWriteAtOnce)
{
    ASSERT_TRUE(store.create(storeFolder.path()));
    for (quint32 i = 1; i <= 6; ++i)
        ASSERT_TRUE(store.addFrame(encodeBmp(noise(1920, 1080, i)), 0, false, 100));
    GifAnimationSettings settings = gifSettings(store, QSize(1920, 1080));
    WriteHooks hooks;
    std::atomic<bool> writing{false};
    hooks.progress = [&](qint64 done, qint64 total) {
        if (done == total / 2 + 1)
            writing = true; // the first frame is being written
    };
    QElapsedTimer sinceStop;
    std::thread stopper([&] {
        while (!writing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the first frames are being worked on
        sinceStop.start();
        hooks.stop.requestStop();
    });
    const WriteResult result =
        writeGifAnimation(store, settings, PictureFormat::asCaptured, out.file(QStringLiteral("large.gif")), hooks);
    const qint64 tookMs = sinceStop.isValid() ? sinceStop.elapsed() : -1;
    stopper.join();
    EXPECT_EQ(result, WriteResult::stopped);
    // The writer looks for the stop now and then while it works on a frame itself; the
    // bound allows for a sanitizer build on a machine busy with other tests, and is still
    // well below the seconds one such frame takes there.
    EXPECT_GE(tookMs, 0);
    EXPECT_LT(tookMs, 1500);
    EXPECT_TRUE(filesInOut().isEmpty());
    waitForAllTasks();
}

} // namespace
