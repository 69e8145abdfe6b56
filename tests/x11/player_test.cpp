// SPDX-License-Identifier: GPL-3.0-or-later
// A self-playing file started on a real X server: its window shows the frames in
// turn, each for its delay, and Esc ends it.
#include "core/frame_store.h"
#include "export/exe_writer.h"
#include "platform/picture.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "support/x11_client.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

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
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, screenPoint.x(), screenPoint.y(), 1, 1).toImage();
    return shot.isNull() ? 0 : shot.pixel(0, 0);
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
    ASSERT_EQ(writeExeFile(store, playerProgram(), {}, exe, {}), WriteResult::saved);

    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(exe, {});
    ASSERT_TRUE(player.waitForStarted());
    X11Client x;
    ASSERT_TRUE(x.connected());
    std::optional<uint32_t> window;
    ASSERT_TRUE(waitUntil([&] { return (window = x.findWindow(player.processId(), QStringLiteral("Tamberly"))).has_value(); }));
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

    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                  QString::number(*window), QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(player.waitForFinished(10000));
    EXPECT_EQ(player.exitCode(), 0);
    if (player.state() != QProcess::NotRunning)
        player.kill();
}

}  // namespace
