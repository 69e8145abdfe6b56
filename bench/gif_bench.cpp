// SPDX-License-Identifier: GPL-3.0-or-later
// Animated GIF figures: our writer against ffmpeg's two-pass palette on the same frames.
//
//   gif_bench [--delay MS] [--no-dither] [--interlace] [--loop N] [--no-compare] -o OUT.gif FRAME.png…
//
// The frames go into a frame store and out through writeGifAnimation, as 保存动画
// writes them (the GIF is the first frame's size; --loop N: 0 forever, -1 once).
// Unless --no-compare, ffmpeg then makes OUT.ffmpeg.gif with palettegen and
// paletteuse=dither=floyd_steinberg (or none), and both files are decoded by
// ffmpeg, an independent reader, for the mean PSNR against the source frames.
// Printed for both: file size, wall time, mean PSNR, and the ratios.
//
// Corpus used for the figures:
//   ffmpeg -f lavfi -i mandelbrot=size=640x480:rate=20 -frames:v 60 mandel/f%03d.png   (--delay 50)
//   a desktop: Xvfb :77 -screen 0 800x600x24, openbox, xclock -update 1, xeyes, xcalc,
//   xlogo and xmessage, with xdotool moving the pointer and the xlogo window, recorded by
//   ffmpeg -f x11grab -framerate 10 -video_size 640x480 -i :77+0,0 -frames:v 60 desk/f%03d.png   (--delay 100)
#include "core/frame_store.h"
#include "export/gif_export.h"
#include "platform/picture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Options {
    int delayMs = 100;
    bool dither = true;
    bool interlace = false;
    int loop = 0;
    bool compare = true;
    QString out;
    QStringList frames;
};

int usage()
{
    std::fprintf(stderr, "usage: gif_bench [--delay MS] [--no-dither] [--interlace] [--loop N] [--no-compare] "
                         "-o OUT.gif FRAME.png...\n");
    return 2;
}

std::optional<Options> parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--delay" && hasValue)
            o.delayMs = args[++i].toInt();
        else if (a == "--no-dither")
            o.dither = false;
        else if (a == "--interlace")
            o.interlace = true;
        else if (a == "--loop" && hasValue)
            o.loop = args[++i].toInt();
        else if (a == "--no-compare")
            o.compare = false;
        else if (a == "-o" && hasValue)
            o.out = args[++i];
        else if (a.startsWith("-"))
            return std::nullopt;
        else
            o.frames << a;
    }
    if (o.out.isEmpty() || o.frames.isEmpty() || o.delayMs < 0)
        return std::nullopt;
    return o;
}

bool run(const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    if (!p.waitForStarted())
        return false;
    if (output) {
        while (p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(-1);
            output->append(p.readAllStandardOutput());
        }
        output->append(p.readAllStandardOutput());
    } else {
        p.waitForFinished(-1);
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The source frames as RGB888, each the first frame's size.
std::vector<QImage> sourceFrames(const QStringList& files, QSize screen)
{
    std::vector<QImage> out;
    for (const QString& f : files) {
        QFile file(f);
        std::optional<QImage> image;
        if (file.open(QIODevice::ReadOnly))
            image = decodePicture(file.readAll());
        QImage canvas(screen, QImage::Format_RGB888);
        canvas.fill(Qt::black);
        if (image)
            canvas = image->convertToFormat(QImage::Format_RGB888).copy(QRect(QPoint(0, 0), screen));
        out.push_back(canvas);
    }
    return out;
}

// Mean PSNR over the frames of a GIF decoded by ffmpeg; NaN when it cannot be read.
double meanPsnr(const QString& gif, const std::vector<QImage>& sources)
{
    QByteArray raw;
    if (!run({"-i", gif, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &raw))
        return NAN;
    const QSize size = sources.front().size();
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 3;
    const size_t count = size_t(raw.size() / frameBytes);
    if (count != sources.size())
        std::fprintf(stderr, "%s: %zu frames decoded, %zu expected\n", qPrintable(gif), count, sources.size());
    double sum = 0;
    const size_t n = std::min(count, sources.size());
    for (size_t i = 0; i < n; ++i) {
        const auto* decoded = reinterpret_cast<const uchar*>(raw.constData()) + qsizetype(i) * frameBytes;
        double squared = 0;
        for (int y = 0; y < size.height(); ++y) {
            const uchar* a = sources[i].constScanLine(y);
            const uchar* b = decoded + qsizetype(y) * size.width() * 3;
            for (int x = 0; x < size.width() * 3; ++x) {
                const double d = double(a[x]) - double(b[x]);
                squared += d * d;
            }
        }
        const double mse = squared / double(frameBytes);
        sum += mse == 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    }
    return n ? sum / double(n) : NAN;
}

struct Figures {
    qint64 bytes = 0;
    double seconds = 0;
    double psnr = NAN;
};

void print(const char* name, const Figures& f)
{
    std::printf("%-10s %12lld %9.3f %9.2f\n", name, static_cast<long long>(f.bytes), f.seconds, f.psnr);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parse(app.arguments());
    if (!options)
        return usage();
    const Options& o = *options;

    QTemporaryDir work;
    FrameStore store;
    if (!work.isValid() || !store.create(work.path())) {
        std::fprintf(stderr, "cannot make a frame store\n");
        return 1;
    }
    QSize screen;
    for (const QString& f : o.frames) {
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(f));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        if (!screen.isValid())
            screen = pictureSize(bytes);
        store.addFrame(bytes, 0, false, o.delayMs);
    }
    if (!screen.isValid()) {
        std::fprintf(stderr, "the first frame is no picture\n");
        return 1;
    }

    GifAnimationSettings settings;
    settings.width = screen.width();
    settings.height = screen.height();
    settings.frameCount = store.count();
    settings.loops = o.loop >= 0;
    settings.loopCount = std::max(o.loop, 0);
    settings.interlaced = o.interlace;
    GifSaveHooks hooks;
    hooks.dither = [&o] { return o.dither; };

    Figures ours;
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (writeGifAnimation(store, settings, PictureFormat::asCaptured, o.out, hooks, &error) != GifSaveResult::saved) {
        std::fprintf(stderr, "writing %s failed: %s\n", qPrintable(o.out), qPrintable(error));
        return 1;
    }
    ours.seconds = timer.nsecsElapsed() / 1e9;
    ours.bytes = QFileInfo(o.out).size();

    std::printf("%d frames %dx%d, delay %d ms, dither %s, interlace %s, %d threads\n", store.count(), screen.width(),
                screen.height(), o.delayMs, o.dither ? "on" : "off", o.interlace ? "on" : "off",
                QThread::idealThreadCount());
    if (!o.compare) {
        std::printf("%-10s %12s %9s\n", "", "bytes", "seconds");
        std::printf("%-10s %12lld %9.3f\n", "gif_bench", static_cast<long long>(ours.bytes), ours.seconds);
        return 0;
    }

    // ffmpeg reads the frames through numbered links.
    for (int i = 0; i < o.frames.size(); ++i)
        QFile::link(QFileInfo(o.frames[i]).absoluteFilePath(),
                    QDir(work.path()).filePath(QString::asprintf("f%06d.png", i + 1)));
    const QString pattern = QDir(work.path()).filePath(QStringLiteral("f%06d.png"));
    const QString palette = QDir(work.path()).filePath(QStringLiteral("palette.png"));
    const QString theirs = QFileInfo(o.out).dir().filePath(QFileInfo(o.out).completeBaseName() + ".ffmpeg.gif");
    const QString rate = QStringLiteral("%1/%2").arg(1000).arg(std::max(o.delayMs, 1));
    const QString use = QStringLiteral("paletteuse=dither=%1").arg(o.dither ? "floyd_steinberg" : "none");

    Figures ffmpeg;
    timer.restart();
    const bool made = run({"-framerate", rate, "-i", pattern, "-vf", "palettegen", palette})
        && run({"-framerate", rate, "-i", pattern, "-i", palette, "-lavfi", use, "-loop",
                QString::number(o.loop < 0 ? -1 : o.loop), theirs});
    ffmpeg.seconds = timer.nsecsElapsed() / 1e9;
    if (!made) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    ffmpeg.bytes = QFileInfo(theirs).size();

    const std::vector<QImage> sources = sourceFrames(o.frames, screen);
    ours.psnr = meanPsnr(o.out, sources);
    ffmpeg.psnr = meanPsnr(theirs, sources);

    std::printf("%-10s %12s %9s %9s\n", "", "bytes", "seconds", "PSNR dB");
    print("gif_bench", ours);
    print("ffmpeg", ffmpeg);
    std::printf("ours/ffmpeg: size %.3f, time %.3f, PSNR %+.2f dB\n", double(ours.bytes) / double(ffmpeg.bytes),
                ours.seconds / ffmpeg.seconds, ours.psnr - ffmpeg.psnr);
    return 0;
}
