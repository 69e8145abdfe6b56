// SPDX-License-Identifier: GPL-3.0-or-later
// AVI and self-playing file figures: our writers against ffmpeg writing the same
// frames to an uncompressed AVI (-c:v rawvideo), in the same run.
//
//   video_bench [--frames N] [--size WxH] [--seed S] OUT_FOLDER
//
// The frames are 24-bit BMPs in a frame store (as a recording stored as "bmp" keeps
// them): a moving gradient with noise of the seed, so neighbouring frames differ.
// ffmpeg reads the same pixels from one raw bgr24 file. Printed: wall time and
// size of each file, and our time over ffmpeg's.
#include "core/frame_store.h"
#include "export/avi_writer.h"
#include "export/exe_writer.h"
#include "platform/picture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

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
    QElapsedTimer t;
    t.start();
    const WriteResult avi = writeAviFile(store, video, std::nullopt, out + "/ours.avi", {});
    const qint64 aviMs = t.elapsed();
    t.restart();
    const WriteResult exe = writeExeFile(store, playerProgram(), {}, out + "/ours.exe", {});
    const qint64 exeMs = t.elapsed();
    t.restart();
    const int rc = QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                                                QStringLiteral("%1x%2").arg(width).arg(height), "-r", "10", "-i",
                                                out + "/frames.bgr", "-c:v", "rawvideo", out + "/ffmpeg.avi"});
    const qint64 ffMs = t.elapsed();
    std::printf("frames %d of %dx%d\n", frames, width, height);
    std::printf("ours AVI   %s %8lld ms %12lld bytes\n", avi == WriteResult::saved ? "ok  " : "FAIL", aviMs,
                QFileInfo(out + "/ours.avi").size());
    std::printf("ours EXE   %s %8lld ms %12lld bytes\n", exe == WriteResult::saved ? "ok  " : "FAIL", exeMs,
                QFileInfo(out + "/ours.exe").size());
    std::printf("ffmpeg AVI %s %8lld ms %12lld bytes\n", rc == 0 ? "ok  " : "FAIL", ffMs, QFileInfo(out + "/ffmpeg.avi").size());
    if (ffMs > 0)
        std::printf("ratio AVI %.2f  EXE %.2f (ours / ffmpeg)\n", double(aviMs) / ffMs, double(exeMs) / ffMs);
    store.closeAndDelete();
    return 0;
}
