// SPDX-License-Identifier: GPL-3.0-or-later
// A self-playing file started on a real X server: its window shows the frames in
// turn, each for its delay, and Esc ends it.
#include "codec/picture.h"
#include "core/frame_store.h"
#include "export/exe_writer.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "support/x11_client.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The window's top-left corner on the screen.
std::optional<QPoint> windowOrigin(uint32_t window)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QString::number(window)});
    if (!p.waitForFinished(5000))
        return std::nullopt;
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const qsizetype at = text.indexOf(QStringLiteral("Position: "));
    if (at < 0)
        return std::nullopt;
    const QStringList xy = text.mid(at + 10).section(' ', 0, 0).split(',');
    return QPoint(xy.value(0).toInt(), xy.value(1).toInt());
}

QRgb colourAt(QPoint screenPoint)
{
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, screenPoint.x(), screenPoint.y(), 1, 1).toImage();
    return shot.isNull() ? 0 : shot.pixel(0, 0);
}

// Esc typed into the player's window ends it. On a loaded machine the key may come before
// the window has the keyboard and go elsewhere: it is typed again until the player ends.
bool escEnds(QProcess& player, uint32_t window)
{
    for (int tries = 0; tries < 3; ++tries) {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window),
                           QStringLiteral("key"), QStringLiteral("Escape")});
        if (player.waitForFinished(10000))
            return true;
    }
    return false;
}

TEST(SelfPlayingFile, ShowsEachFrameForItsDelayAndEndsOnEsc)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    TempFolder folder;
    FrameStore store;
    ASSERT_TRUE(store.create(folder.path()));
    const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(30, 40, 210)};
    const int delays[] = {700, 4000, 700};
    for (int i = 0; i < 3; ++i) {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(colours[i]);
        // Frame 2 is a PNG, the others BMP: the pictures go in as they are stored.
        ASSERT_TRUE(store.addFrame(i == 1 ? encodePng(image) : encodeBmp(image), 0, false, delays[i]));
    }
    const QString exe = folder.file(QStringLiteral("play.exe"));
    ASSERT_EQ(writeExeFile(store.snapshot(), playerProgram(), {}, exe, {}), WriteResult::saved);

    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(exe, {});
    ASSERT_TRUE(player.waitForStarted());
    X11Client x;
    ASSERT_TRUE(x.connected());
    std::optional<uint32_t> window;
    ASSERT_TRUE(
        waitUntil([&] { return (window = x.findWindow(player.processId(), QStringLiteral("Tamberly"))).has_value(); }));
    std::optional<QPoint> origin;
    ASSERT_TRUE(waitUntil([&] { return (origin = windowOrigin(*window)).has_value(); }));
    const QPoint middle = *origin + QPoint(60, 45);

    // Frame 1 for its 700 ms, then frame 2 for four seconds.
    const QRgb second = colours[1];
    EXPECT_TRUE(waitUntil([&] { return colourAt(middle) == second; }, 5000)) << std::hex << colourAt(middle);
    QTest::qWait(1000);
    EXPECT_EQ(colourAt(middle), second) << "frame 2 is shown for its delay";

    // The whole stored frame is on the screen: the pixels of its colour form a 120 × 90 box.
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, origin->x() - 40, origin->y() - 40, 200, 170)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    QRect box;
    int matching = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == second) {
                box |= QRect(x, y, 1, 1);
                ++matching;
            }
    EXPECT_EQ(box.size(), QSize(120, 90));
    EXPECT_EQ(matching, 120 * 90);

    EXPECT_TRUE(escEnds(player, *window));
    EXPECT_EQ(player.exitCode(), 0);
    if (player.state() != QProcess::NotRunning)
        player.kill();
}

// A self-playing file of two frames with a sound: the frames go on in turn whatever
// becomes of the sound, with the media back end's plugins, without any, and with a
// sound that cannot be decoded.
TEST(SelfPlayingFile, FramesPlayWhateverBecomesOfTheSound)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    for (const char* tool : {"xdotool", "ffmpeg"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is not installed";
    TempFolder folder;
    FrameStore store;
    ASSERT_TRUE(store.create(folder.path()));
    const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 40, 210)};
    for (const QRgb colour : colours) {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(store.addFrame(encodeBmp(image), 0, false, 400));
    }
    const auto sound = [&](const QString& name, const QStringList& codec) {
        const QString path = folder.file(name);
        QStringList args{"-v",  "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=8",
                         "-ac", "1"};
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args << codec << "-y" << path);
        EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << name.toStdString();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray mp3 = sound(QStringLiteral("s.mp3"), {"-c:a", "libmp3lame", "-b:a", "32k"});
    const QByteArray wav = sound(QStringLiteral("s.wav"), {});
    ASSERT_FALSE(mp3.isEmpty());
    ASSERT_FALSE(wav.isEmpty());
    QByteArray damaged(4000, '\0');
    for (int i = 0; i < damaged.size(); ++i)
        damaged[i] = char((i * 7919) >> 3);

    // No back end that works: the GStreamer back end (the one that crashed while making
    // its player) with a fresh plugin registry and empty plugin folders.
    QTemporaryDir noPlugins;
    ASSERT_TRUE(noPlugins.isValid());
    QProcessEnvironment hidden = QProcessEnvironment::systemEnvironment();
    hidden.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("gstreamer"));
    for (const char* name :
         {"GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_PATH", "GST_PLUGIN_PATH_1_0"})
        hidden.insert(QString::fromLatin1(name), noPlugins.path());
    for (const char* name : {"GST_REGISTRY", "GST_REGISTRY_1_0"})
        hidden.insert(QString::fromLatin1(name), noPlugins.filePath(QStringLiteral("registry.bin")));

    const struct {
        const char* name;
        ExeSound sound;
        bool hidePlugins;
        const char* says; // on the player's log
    } cases[] = {
        {"MP3", {"MP3", mp3}, false, "sound playing"},
        {"WAV", {"WAV", wav}, false, "sound playing"},
        {"MP3 without a back end", {"MP3", mp3}, true, "the sound is left out"},
        {"WAV without a back end", {"WAV", wav}, true, "the sound is left out"},
        {"damaged MP3", {"MP3", damaged}, false, "the sound cannot be played"},
        {"damaged WAV", {"WAV", damaged}, false, "the sound cannot be played"},
    };
    X11Client x;
    ASSERT_TRUE(x.connected());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString exe = folder.file(QString::fromUtf8(c.name).replace(' ', '_'));
        ASSERT_EQ(writeExeFile(store.snapshot(), playerProgram(), c.sound, exe, {}), WriteResult::saved);
        QProcess player;
        QProcessEnvironment env = c.hidePlugins ? hidden : QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tamberly.player.sound.info=true"));
        player.setProcessEnvironment(env);
        player.start(exe, {});
        ASSERT_TRUE(player.waitForStarted());
        QByteArray log;
        const auto said = [&](const char* text) {
            log += player.readAllStandardError();
            return log.contains(text);
        };
        EXPECT_TRUE(waitUntil([&] { return said(c.says) || player.state() == QProcess::NotRunning; }, 20000)
                    && said(c.says))
            << log.toStdString();
        std::optional<uint32_t> window;
        ASSERT_TRUE(waitUntil([&] {
            return (window = x.findWindow(player.processId(), QStringLiteral("Tamberly"))).has_value();
        })) << log.toStdString();
        std::optional<QPoint> origin;
        ASSERT_TRUE(waitUntil([&] { return (origin = windowOrigin(*window)).has_value(); }));
        const QPoint middle = *origin + QPoint(60, 45);
        // After the sound was started or left out: frame 2, frame 1, frame 2 again.
        for (const QRgb colour : {colours[1], colours[0], colours[1]})
            EXPECT_TRUE(waitUntil([&] { return colourAt(middle) == colour; }, 5000)) << std::hex << colourAt(middle);
        EXPECT_EQ(player.state(), QProcess::Running);
        EXPECT_TRUE(escEnds(player, *window));
        log += player.readAllStandardError();
        EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(player.exitCode(), 0) << log.toStdString();
        if (player.state() != QProcess::NotRunning)
            player.kill();
    }
}

} // namespace
