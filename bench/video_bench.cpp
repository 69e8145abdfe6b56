// SPDX-License-Identifier: GPL-3.0-or-later
// AVI and self-playing file figures: our writers against ffmpeg writing the same
// frames to an uncompressed AVI (-c:v rawvideo), in the same run.
//
//   video_bench [--frames N] [--size WxH] [--seed S] OUT_FOLDER
//
// The frames are 24-bit BMPs in a frame store (as a recording stored as "bmp" keeps
// them): a moving gradient with noise of the seed, so neighbouring frames differ.
// ffmpeg reads the same pixels from one raw bgr24 file. Printed: wall time and
// size of each file, and our time over ffmpeg's: over its run alone, and over its
// run with the write-back of its file (our saves end with their file on disk).
//
// Then the player: a self-playing file of the first frames whose pictures make
// 100 MB of payload is started with "--first-frame" (under $DISPLAY, or set
// QT_QPA_PLATFORM=offscreen) and the time until it says its first frame is on
// screen is printed for a few runs; the goal is 300 ms.
#include "codec/picture.h"
#include "core/frame_store.h"
#include "export/avi_writer.h"
#include "export/exe_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// CPU time of all of this program's threads so far.
qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int frames = 300, width = 1920, height = 1080;
    quint32 seed = 1;
    QString out;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--frames" && i + 1 < args.size())
            frames = args[++i].toInt();
        else if (args[i] == "--size" && i + 1 < args.size()) {
            const QStringList wh = args[++i].split('x');
            width = wh.value(0).toInt();
            height = wh.value(1).toInt();
        } else if (args[i] == "--seed" && i + 1 < args.size())
            seed = args[++i].toUInt();
        else
            out = args[i];
    }
    if (out.isEmpty() || frames <= 0 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: video_bench [--frames N] [--size WxH] [--seed S] OUT_FOLDER\n");
        return 2;
    }
    FrameStore store;
    if (!store.create(out))
        return 1;
    QFile raw(out + "/frames.bgr");
    if (!raw.open(QIODevice::WriteOnly))
        return 1;
    QRandomGenerator random(seed);
    for (int n = 0; n < frames; ++n) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = qRgb((x + n * 7) & 255, (y + n * 3) & 255, (x ^ y) & 255);
        }
        for (int k = 0; k < 2000; ++k)
            image.setPixel(int(random.bounded(width)), int(random.bounded(height)), random.generate() | 0xFF000000u);
        store.addFrame(encodeBmp(image), 0, false, 100);
        const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
        for (int y = 0; y < height; ++y)
            raw.write(reinterpret_cast<const char*>(bgr.constScanLine(y)), qint64(width) * 3);
    }
    raw.close();

    AviVideo video;
    video.size = QSize(width, height);
    video.rate = 10;
    // Three rounds, each writing all three files afresh; the best time of each counts,
    // so that a moment's load on the machine weighs on neither side.
    const QStringList ffmpegArgs{"-v",
                                 "error",
                                 "-y",
                                 "-f",
                                 "rawvideo",
                                 "-pix_fmt",
                                 "bgr24",
                                 "-s",
                                 QStringLiteral("%1x%2").arg(width).arg(height),
                                 "-r",
                                 "10",
                                 "-i",
                                 out + "/frames.bgr",
                                 "-c:v",
                                 "rawvideo",
                                 out + "/ffmpeg.avi"};
    // ffMs: ffmpeg's run, which leaves its file in the page cache; ffDiskMs: that run
    // and the write-back of its file, which our saves wait for (a saved file is on disk).
    qint64 aviMs = -1, exeMs = -1, ffMs = -1, ffDiskMs = -1;
    bool aviOk = true, exeOk = true, ffOk = true;
    const auto best = [](qint64& kept, qint64 now) { kept = kept < 0 ? now : qMin(kept, now); };
    QElapsedTimer t;
    for (int round = 1; round <= 3; ++round) {
        for (const char* name : {"/ours.avi", "/ours.exe", "/ffmpeg.avi"})
            QFile::remove(out + name);
        // Each writer starts with nothing of the others' left to write back.
        ::sync();
        t.start();
        ffOk = QProcess::execute("ffmpeg", ffmpegArgs) == 0 && ffOk;
        best(ffMs, t.elapsed());
        ::sync();
        best(ffDiskMs, t.elapsed());
        t.restart();
        aviOk =
            writeAviFile(store.snapshot(), video, std::nullopt, out + "/ours.avi", {}) == WriteResult::saved && aviOk;
        best(aviMs, t.elapsed());
        ::sync();
        const qint64 cpuBefore = cpuMs();
        t.restart();
        exeOk =
            writeExeFile(store.snapshot(), playerProgram(), {}, out + "/ours.exe", {}) == WriteResult::saved && exeOk;
        const qint64 exeNow = t.elapsed();
        best(exeMs, exeNow);
        std::printf("round %d: ffmpeg %lld ms, AVI %lld ms, EXE %lld ms (%lld ms of CPU) (best so far)\n", round, ffMs,
                    aviMs, exeMs, cpuMs() - cpuBefore);
    }
    std::printf("frames %d of %dx%d\n", frames, width, height);
    std::printf("ours AVI   %s %8lld ms %12lld bytes\n", aviOk ? "ok  " : "FAIL", aviMs,
                QFileInfo(out + "/ours.avi").size());
    std::printf("ours EXE   %s %8lld ms %12lld bytes\n", exeOk ? "ok  " : "FAIL", exeMs,
                QFileInfo(out + "/ours.exe").size());
    std::printf("ffmpeg AVI %s %8lld ms %12lld bytes\n", ffOk ? "ok  " : "FAIL", ffMs,
                QFileInfo(out + "/ffmpeg.avi").size());
    std::printf("ffmpeg AVI with its write-back %8lld ms\n", ffDiskMs);
    if (ffMs > 0)
        std::printf("ratio AVI %.2f  EXE %.2f (ours / ffmpeg)\n", double(aviMs) / ffMs, double(exeMs) / ffMs);
    if (ffDiskMs > 0)
        std::printf("ratio AVI %.2f  EXE %.2f (ours / ffmpeg with its write-back)\n", double(aviMs) / ffDiskMs,
                    double(exeMs) / ffDiskMs);
    std::printf("goal: ratio <= 1.20 for both\n");

    // The player's start on a 100 MB payload.
    FrameStore small;
    QDir().mkpath(out + "/player");
    if (!small.create(out + "/player"))
        return 1;
    qint64 payload = 0;
    for (int n = 1; n <= store.count() && payload < 100'000'000; ++n) {
        const std::optional<QByteArray> picture = store.readFramePicture(n);
        if (!picture || !small.addFrame(*picture, 0, false, 100))
            return 1;
        payload += picture->size();
    }
    const QString playerFile = out + "/player.exe";
    if (writeExeFile(small.snapshot(), playerProgram(), {}, playerFile, {}) != WriteResult::saved)
        return 1;
    std::printf("player: %d frames, %lld bytes of payload, %lld bytes of file\n", small.count(), payload,
                QFileInfo(playerFile).size());
    for (int runNo = 1; runNo <= 5; ++runNo) {
        QProcess player;
        t.restart();
        player.start(playerFile, {"--first-frame"});
        QByteArray said;
        while (!said.contains('\n') && player.waitForReadyRead(10000))
            said += player.readAllStandardOutput();
        const qint64 firstMs = t.elapsed();
        player.waitForFinished(30000);
        std::printf("player run %d: %s after %lld ms (goal 300 ms)\n", runNo,
                    said.contains("first frame shown") ? "first frame shown" : "NO FRAME", firstMs);
    }
    small.closeAndDelete();
    store.closeAndDelete();
    return 0;
}
