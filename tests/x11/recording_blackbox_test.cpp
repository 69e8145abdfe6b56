// SPDX-License-Identifier: GPL-3.0-or-later
// The real program: 录制 pressed, two seconds, 录制 pressed again, and the frame store
// holds JPEG blocks each followed by the frame separator.
#include "core/settings.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/x11_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include "support/wait.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The recording panel's 录制钮 lies at (334, 12) and is 78 × 36 big.
bool clickRecordButton(uint32_t panel)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(panel),
                              QStringLiteral("373"), QStringLiteral("30"), QStringLiteral("sleep"),
                              QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")})
           == 0;
}

TEST(RecordingProgram, RecordButtonTwiceStoresJpegFrames)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    TempFolder folder;
    const QString binary = folder.file(QStringLiteral("tamberly"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAMBERLY_BINARY), binary));
    {
        // The main window stays where it is while recording, so the button can be pressed again.
        Settings settings(folder.file(QStringLiteral("gifpz.ini")));
        ASSERT_TRUE(settings.writeBool(QString::fromUtf8(kSectionRecording),
                                       QString::fromUtf8(kKeyMinimizeWhileRecording), false));
        ASSERT_TRUE(settings.write(QString::fromUtf8(kSectionRecording), QString::fromUtf8(kKeyFramesPerSecond),
                                   QStringLiteral("10")));
    }

    QProcess program;
    ASSERT_TRUE(startProgram(program, binary));

    X11Client x;
    ASSERT_TRUE(x.connected());
    std::optional<uint32_t> main, panel;
    ASSERT_TRUE(
        waitUntil([&] { return (main = x.findWindow(program.processId(), QStringLiteral("Tamberly"))).has_value(); }));
    ASSERT_TRUE(
        waitUntil([&] { return (panel = x.findWindow(program.processId(), QStringLiteral("录制面板"))).has_value(); }));
    QThread::msleep(1000); // placed and painted
    // Away from the windows of other tests on the same server, and in front.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(*panel),
                                                  QStringLiteral("1450"), QStringLiteral("880")});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), QString::number(*panel)});
    QThread::msleep(300);

    const QString store = folder.file(QStringLiteral("LSzsj.lz"));
    ASSERT_TRUE(clickRecordButton(*panel));
    QThread::msleep(2000);
    ASSERT_TRUE(clickRecordButton(*panel));
    QThread::msleep(500);

    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    ASSERT_FALSE(bytes.isEmpty()) << "nothing was recorded";
    ASSERT_TRUE(bytes.endsWith("#!%^&$!*"));
    int frames = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf("#!%^&$!*", at);
        ASSERT_GE(end, 0) << "a block without its separator";
        const QByteArray block = bytes.mid(at, end - at);
        EXPECT_TRUE(block.startsWith("\xFF\xD8") && block.endsWith("\xFF\xD9")) << "block " << frames << " is no JPEG";
        ++frames;
        at = end + 8;
    }
    EXPECT_GE(frames, 1);

    ASSERT_TRUE(x.requestClose(*main));
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
