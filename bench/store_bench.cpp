// SPDX-License-Identifier: GPL-3.0-or-later
// Frame store and picture conversion figures.
//
//   store_bench [--size-mb N] [--frame-kb K] [--dir DIR] [--convert-runs R]
//
// 1. Appends frames of K KiB until the store holds N MiB, and compares the rate with a
//    plain sequential write() of the same bytes to another file (the reference), and
//    says how much of the time the frames' digests take.
// 2. Replaces frame 1 (the first block, so the whole tail moves) with a picture 64 KiB
//    longer, then with one 64 KiB shorter, and deletes it; prints time, MB moved per
//    second, and the process's peak memory, which must stay far below the store's size.
// 3. convertPictureFormat on a 1920x1080 BMP to each format: median ms per frame.
#include "core/frame_store.h"
#include "core/picture_convert.h"
#include "platform/digest.h"
#include "platform/picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double peakRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

QByteArray frameBytes(qint64 size, int seed)
{
    QByteArray b(qsizetype(size), Qt::Uninitialized);
    for (qsizetype i = 0; i < b.size(); ++i)
        b[i] = char((i * 2654435761u + unsigned(seed)) >> 13);
    return b;
}

QImage testImage()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 255) / 1919, (y * 255) / 1079, ((x / 40 + y / 40) % 2) ? 200 : 40);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qint64 sizeMb = 1024, frameKb = 1024;
    int convertRuns = 15;
    QString dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--size-mb"))
            sizeMb = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--frame-kb"))
            frameKb = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--dir"))
            dir = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--convert-runs"))
            convertRuns = std::atoi(argv[i + 1]);
    }
    QTemporaryDir temp(dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/store_bench-XXXXXX")
                                     : dir + QStringLiteral("/store_bench-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 1;
    }

    const qint64 frameSize = frameKb * 1024;
    const int frames = int(std::max<qint64>(1, sizeMb * 1024 * 1024 / frameSize));
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 8; ++i)
        pictures.push_back(frameBytes(frameSize, i));

    // Reference: plain sequential writes of the same bytes.
    QElapsedTimer timer;
    {
        const QByteArray path = QFile::encodeName(temp.filePath(QStringLiteral("reference")));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        timer.start();
        for (int i = 0; i < frames; ++i) {
            const QByteArray& p = pictures[size_t(i) % pictures.size()];
            if (::write(fd, p.constData(), size_t(p.size())) != p.size() || ::write(fd, "#!%^&$!*", 8) != 8)
                return 1;
        }
        ::fdatasync(fd);
        ::close(fd);
    }
    const double referenceSeconds = timer.nsecsElapsed() / 1e9;
    QFile::remove(temp.filePath(QStringLiteral("reference")));

    FrameStore store;
    if (!store.create(temp.path())) {
        std::fprintf(stderr, "%s\n", qPrintable(store.errorText()));
        return 1;
    }
    timer.restart();
    for (int i = 0; i < frames; ++i)
        if (!store.addFrame(pictures[size_t(i) % pictures.size()], 0, false, 100))
            return 1;
    {
        const int fd = ::open(QFile::encodeName(store.path()).constData(), O_RDONLY);
        ::fdatasync(fd);
        ::close(fd);
    }
    const double appendSeconds = timer.nsecsElapsed() / 1e9;
    const double storeMb = double(*store.fileLength()) / (1024 * 1024);
    std::printf("store: %d frames of %lld KiB, %.0f MiB\n", frames, frameKb, storeMb);
    std::printf("append:   %8.1f MB/s   reference write(): %8.1f MB/s   ratio ours/reference %.2f\n",
                storeMb / appendSeconds, storeMb / referenceSeconds, referenceSeconds / appendSeconds);
    // Every added frame gets a digest of its bytes; this is its share of the append time.
    timer.restart();
    for (int i = 0; i < frames; ++i)
        digestText(pictures[size_t(i) % pictures.size()]);
    const double digestSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("digest alone: %8.1f MB/s (%.0f%% of the append time)\n", storeMb / digestSeconds,
                100.0 * digestSeconds / appendSeconds);
    std::printf("peak RSS after append: %.1f MB\n", peakRssMb());

    struct Step {
        const char* name;
        std::function<bool()> run;
    } steps[] = {
        {"replace frame 1 (+64 KiB)", [&] { return store.replaceFramePicture(1, frameBytes(frameSize + 65536, 99), 0); }},
        {"replace frame 1 (-64 KiB)", [&] { return store.replaceFramePicture(1, frameBytes(frameSize - 65536, 98), 0); }},
        {"delete frame 1", [&] { return store.deleteFrame(1) == 1; }},
    };
    for (Step& step : steps) {
        timer.restart();
        if (!step.run()) {
            std::fprintf(stderr, "%s failed: %s\n", step.name, qPrintable(store.errorText()));
            return 1;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("%-26s %8.1f ms  %8.1f MB/s moved   peak RSS %.1f MB (store %.0f MiB)\n", step.name, seconds * 1000,
                    storeMb / seconds, peakRssMb(), storeMb);
    }
    store.closeAndDelete();

    const QByteArray bmp = encodeBmp(testImage());
    const char* names[] = {"", "BMP", "JPEG", "GIF", "TIFF", "PNG"};
    for (int format = 1; format <= 5; ++format) {
        std::vector<double> ms;
        qsizetype outSize = 0;
        for (int r = 0; r < convertRuns; ++r) {
            QByteArray out;
            timer.restart();
            if (!convertPictureFormat(bmp, format, out))
                return 1;
            ms.push_back(timer.nsecsElapsed() / 1e6);
            outSize = out.size();
        }
        std::sort(ms.begin(), ms.end());
        std::printf("convert 1920x1080 BMP -> %-4s  median %7.1f ms  (%lld bytes)\n", names[format], ms[ms.size() / 2],
                    (long long)outSize);
    }
    return 0;
}
