// SPDX-License-Identifier: GPL-3.0-or-later
// 剪裁 over a whole animation: every frame cut to a band and stored again as JPEG.
//
//   crop_bench [--frames N] [--band X,Y,W,H] [--dir DIR]
//
// Makes N 1920x1080 JPEG frames of varied content (gradients, noise, blocks of "text",
// a moving scene), stores them in a frame store, and cuts them with the crop job
// (startFrameCrop, picture format 2, JPEG), waiting for it on the event loop. The reference is ffmpeg cutting the same JPEG files with
// -vf crop and re-encoding them as JPEG in one run. Prints both times, the ratio, and
// the peak memory of this process, which must stay at a few frames whatever N is.
#include "board/board_state.h"
#include "board/frame_crop.h"
#include "codec/picture.h"
#include "core/core_state.h"

#include "bench_prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Frame i of a clip whose look changes every 250 frames, so no single kind of picture
// decides the figures.
QImage makeFrame(int i)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(quint32(i * 7919 + 1));
    switch ((i / 250) % 4) {
    case 0: // gradient that drifts
        for (int y = 0; y < 1080; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < 1920; ++x)
                line[x] = qRgb((x + i) & 255, (y * 2) & 255, (x + y + 3 * i) & 255);
        }
        break;
    case 1: // noise over a flat colour
        image.fill(qRgb(40, 90, 160));
        for (int n = 0; n < 200000; ++n)
            image.setPixel(int(random.bounded(1920)), int(random.bounded(1080)), random.generate() | 0xFF000000u);
        break;
    case 2: { // a text-like page, scrolling
        image.fill(Qt::white);
        QPainter p(&image);
        for (int row = 0; row < 60; ++row)
            for (int word = 0; word < 30; ++word)
                p.fillRect(20 + word * 63, 10 + row * 18 - (i % 18), 8 + int(random.bounded(50)), 10, Qt::black);
        break;
    }
    default: { // shapes moving over a scene
        image.fill(qRgb(200, 210, 190));
        QPainter p(&image);
        for (int s = 0; s < 40; ++s) {
            p.setBrush(QColor::fromRgb(random.generate()));
            p.drawEllipse((s * 97 + i * 5) % 1920, (s * 53 + i * 3) % 1080, 120, 90);
        }
        break;
    }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int frames = 1000;
    QRect band(200, 150, 1280, 720);
    QString dirArg;
    const QStringList args = app.arguments();
    for (int a = 1; a + 1 < args.size(); a += 2) {
        if (args[a] == "--frames")
            frames = args[a + 1].toInt();
        else if (args[a] == "--dir")
            dirArg = args[a + 1];
        else if (args[a] == "--band") {
            const QStringList v = args[a + 1].split(',');
            if (v.size() == 4)
                band = QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
        }
    }
    QTemporaryDir temp(dirArg.isEmpty() ? QDir::tempPath() + "/crop_bench_XXXXXX" : dirArg + "/crop_bench_XXXXXX");
    const QDir dir(temp.path());
    dir.mkdir("in");
    dir.mkdir("out");

    CoreState core;
    core.prompts = std::make_unique<PrintingPrompts>();
    FrameStore& store = core.frameStore;
    if (!store.create(temp.path())) {
        std::fprintf(stderr, "no frame store: %s\n", qPrintable(store.errorText()));
        return 1;
    }
    std::printf("making %d frames of 1920x1080 JPEG...\n", frames);
    for (int i = 0; i < frames; ++i) {
        const QByteArray jpeg = encodeJpeg(makeFrame(i));
        store.addFrame(jpeg, 0, false, 100);
        QFile file(dir.filePath(QString::asprintf("in/%05d.jpg", i + 1)));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            return 1;
    }
    const double rssBefore = peakRssMb();

    BoardState board;
    board.canvases.mainBoard.setBackgroundColour(0xFFFFFF);
    QElapsedTimer timer;
    timer.start();
    const Rect cut{band.left(), band.top(), band.left() + band.width(), band.top() + band.height()};
    core.frameFormat = PictureFormat::jpeg;
    bool ok = false;
    if (startFrameCrop(core, core, board.document, board.canvases, cut, board.canvases.mainBoard.backgroundColour(),
                       [&] { ok = true; })) {
        while (core.jobs.busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ok = ok && store.count() == frames && pictureSize(*store.readFramePicture(1)) == band.size();
    }
    const double oursMs = double(timer.nsecsElapsed()) / 1e6;
    const double rssAfter = peakRssMb();

    QProcess ffmpeg;
    const QStringList ffmpegArgs = {
        "-v",
        "error",
        "-y",
        "-i",
        dir.filePath("in/%05d.jpg"),
        "-vf",
        QString("crop=%1:%2:%3:%4").arg(band.width()).arg(band.height()).arg(band.left()).arg(band.top()),
        "-q:v",
        "4",
        dir.filePath("out/%05d.jpg")};
    timer.restart();
    ffmpeg.start("ffmpeg", ffmpegArgs);
    const bool ran = ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
    const double ffmpegMs = double(timer.nsecsElapsed()) / 1e6;

    std::printf("band %dx%d at (%d,%d), %d frames\n", band.width(), band.height(), band.left(), band.top(), frames);
    std::printf("crop job:         %s, %.0f ms (%.2f ms/frame)\n", ok ? "ok" : "FAILED", oursMs, oursMs / frames);
    if (ran)
        std::printf("ffmpeg -vf crop:  %.0f ms (%.2f ms/frame)  ratio ffmpeg/ours %.2f\n", ffmpegMs, ffmpegMs / frames,
                    ffmpegMs / oursMs);
    else
        std::printf("ffmpeg: did not run (%s)\n", qPrintable(ffmpeg.errorString()));
    std::printf("peak memory: %.0f MB before the crop, %.0f MB after (one 1920x1080 frame is %.1f MB)\n", rssBefore,
                rssAfter, 1920.0 * 1080 * 4 / 1048576);
    return ok ? 0 : 1;
}
