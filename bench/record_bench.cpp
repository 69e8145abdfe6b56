// SPDX-License-Identifier: GPL-3.0-or-later
// The recording tick's pipeline (grab, skip-equal, encode, digest, append) on $DISPLAY:
//   record_bench --seconds S --fps F --format jpeg|png|bmp|none [--size WxH] [--no-animate]
// A paced run at F frames per second prints the achieved stored rate, the milliseconds per
// tick (median, p95) and the CPU share; an unpaced run of the same number of frames is
// compared with ffmpeg's x11grab + mjpeg (one thread) over the same area.
// Unless --no-animate is given, a child process keeps a window over the area changing.
#include "core/frame_store.h"
#include "platform/x11_screen.h"
#include "recording/record_pipeline.h"
#include "recording/recording_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct Options {
    double seconds = 5;
    int fps = 60;
    QString format = QStringLiteral("jpeg");
    QSize size;
    bool animate = true;
    bool ffmpeg = true;
};

int formatNumber(const QString& name)
{
    if (name == QLatin1String("bmp"))
        return 1;
    if (name == QLatin1String("jpeg"))
        return 2;
    if (name == QLatin1String("png"))
        return 5;
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// The changing window: a moving bar, a moving box and a counter, repainted as fast as
// the event loop allows.
class Animation final : public QWidget {
public:
    explicit Animation(QSize size)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setGeometry(QRect(QPoint(0, 0), size));
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            ++frame_;
            update();
        });
        timer->start(10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int w = width(), h = height();
        p.fillRect(rect(), QColor::fromHsv(frame_ % 360, 80, 230));
        for (int i = 0; i < 12; ++i)
            p.fillRect((frame_ * 7 + i * 160) % w, 0, 40, h, QColor::fromHsv((frame_ + i * 30) % 360, 200, 200));
        p.fillRect((frame_ * 13) % w, (frame_ * 5) % h, 200, 150, Qt::black);
        p.setPen(Qt::white);
        p.drawText(20, 40, QString::number(frame_));
    }

private:
    int frame_ = 0;
};

struct RunResult {
    int ticks = 0;
    int stored = 0;
    double wallSeconds = 0;
    double cpuPercent = 0;
    std::vector<double> tickMs;
    std::vector<double> grabMs; // the snapshot's share of each tick
};

RunResult runPipeline(CaptureSource& source, const QRect& area, int format, int frames, int fps, bool paced,
                      const QString& folder)
{
    FrameStore store;
    if (!store.create(folder)) {
        std::fprintf(stderr, "cannot make a frame store in %s\n", qPrintable(folder));
        return {};
    }
    RecordingGlobals rec;
    rec.frameCounter = 1;
    const int intervalMs = std::max(1, 1000 / std::max(1, fps));
    // As the recording tick does: short intervals encode in the background.
    rec.pipeline.setBackground(intervalMs < kBackgroundEncodeBelowMs);
    const qint64 intervalNs = qint64(1e9 / std::max(1, fps));

    RunResult result;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < frames; ++i) {
        if (paced) {
            const qint64 due = intervalNs * i;
            const qint64 now = wall.nsecsElapsed();
            if (due > now)
                std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
        }
        QElapsedTimer tick;
        tick.start();
        const QImage picture = source.grabRect(area);
        result.grabMs.push_back(double(tick.nsecsElapsed()) / 1e6);
        if (rec.pipeline.collect(rec, store) == StoreOutcome::Stored)
            rec.frameCounter += 1;
        if (!picture.isNull() && rec.pipeline.dispatch(rec, store, picture, intervalMs, format) == StoreOutcome::Stored)
            rec.frameCounter += 1;
        result.tickMs.push_back(double(tick.nsecsElapsed()) / 1e6);
        ++result.ticks;
    }
    if (rec.pipeline.collect(rec, store) == StoreOutcome::Stored)
        rec.frameCounter += 1;
    result.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    result.cpuPercent = 100.0 * (cpuSeconds() - cpu0) / std::max(1e-9, result.wallSeconds);
    result.stored = store.count();
    store.closeAndDelete();
    return result;
}

// Seconds ffmpeg needs to grab and encode `frames` frames of the area, or -1.
double runFfmpeg(const QRect& area, int frames, int cpu)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return -1;
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-draw_mouse"), QStringLiteral("0"),
                     QStringLiteral("-framerate"), QStringLiteral("1000"), QStringLiteral("-video_size"),
                     QStringLiteral("%1x%2").arg(area.width()).arg(area.height()), QStringLiteral("-i"),
                     QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(area.x()).arg(area.y()),
                     QStringLiteral("-frames:v"), QString::number(frames), QStringLiteral("-threads"),
                     QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-f"),
                     QStringLiteral("null"), QStringLiteral("-")};
    QString program = ffmpeg;
    const QString taskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
    if (!taskset.isEmpty() && cpu >= 0) {
        args.prepend(ffmpeg);
        args.prepend(QString::number(cpu));
        args.prepend(QStringLiteral("-c"));
        program = taskset;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForStarted() || !process.waitForFinished(600000) || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

bool parse(const QStringList& args, Options& o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--seconds")) {
            o.seconds = next.toDouble();
            ++i;
        } else if (a == QLatin1String("--fps")) {
            o.fps = next.toInt();
            ++i;
        } else if (a == QLatin1String("--format")) {
            o.format = next;
            ++i;
        } else if (a == QLatin1String("--size")) {
            const QStringList wh = next.split(QLatin1Char('x'));
            if (wh.size() != 2)
                return false;
            o.size = QSize(wh[0].toInt(), wh[1].toInt());
            ++i;
        } else if (a == QLatin1String("--no-animate")) {
            o.animate = false;
        } else if (a == QLatin1String("--no-ffmpeg")) {
            o.ffmpeg = false;
        } else {
            return false;
        }
    }
    const QStringList formats{"jpeg", "png", "bmp", "none"};
    return o.seconds > 0 && o.fps > 0 && formats.contains(o.format);
}

} // namespace

int main(int argc, char** argv)
{
    // The animation child: a window that keeps changing until it is killed.
    if (argc == 3 && qstrcmp(argv[1], "--animate") == 0) {
        QApplication app(argc, argv);
        const QStringList wh = QString::fromLatin1(argv[2]).split(QLatin1Char('x'));
        Animation window(QSize(wh.value(0).toInt(), wh.value(1).toInt()));
        window.show();
        return app.exec();
    }

    QGuiApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr, "usage: record_bench --seconds S --fps F --format jpeg|png|bmp|none [--size WxH] "
                             "[--no-animate] [--no-ffmpeg]\n");
        return 2;
    }
    std::unique_ptr<CaptureSource> source = createScreenCaptureSource();
    const QSize screen = source->screenSize();
    if (!source->available() || screen.isEmpty()) {
        std::fprintf(stderr, "no X display ($DISPLAY)\n");
        return 1;
    }
    const QRect area = QRect(QPoint(0, 0), o.size.isValid() ? o.size : screen).intersected(QRect(QPoint(0, 0), screen));

    // One core for our process; ffmpeg gets the same one.
    const int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);

    QProcess animation;
    if (o.animate) {
        animation.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--animate"), QStringLiteral("%1x%2").arg(area.width()).arg(area.height())});
        animation.waitForStarted();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }

    QTemporaryDir folder;
    const int frames = std::max(1, int(o.seconds * o.fps));
    const int format = formatNumber(o.format);
    std::printf("area %dx%d, format %s, %d frames\n", area.width(), area.height(), qPrintable(o.format), frames);

    const RunResult paced = runPipeline(*source, area, format, frames, o.fps, true, folder.path());
    std::printf("paced:   requested %d fps, ticks %.1f fps, stored %.1f fps (%d of %d), ms/tick median %.2f p95 %.2f, "
                "CPU %.0f%%, grab median %.2f ms\n",
                o.fps, paced.ticks / paced.wallSeconds, paced.stored / paced.wallSeconds, paced.stored, paced.ticks,
                percentile(paced.tickMs, 0.5), percentile(paced.tickMs, 0.95), paced.cpuPercent,
                percentile(paced.grabMs, 0.5));

    const RunResult flat = runPipeline(*source, area, format, frames, o.fps, false, folder.path());
    const double ours = flat.ticks / flat.wallSeconds;
    std::printf("unpaced: %.1f ticks/s, stored %.1f fps (%d of %d), ms/tick median %.2f p95 %.2f, CPU %.0f%%, "
                "grab median %.2f ms\n",
                ours, flat.stored / flat.wallSeconds, flat.stored, flat.ticks, percentile(flat.tickMs, 0.5),
                percentile(flat.tickMs, 0.95), flat.cpuPercent, percentile(flat.grabMs, 0.5));

    if (o.ffmpeg) {
        const double seconds = runFfmpeg(area, frames, cpu);
        if (seconds <= 0) {
            std::printf("ffmpeg: not available or failed, no comparison\n");
        } else {
            // Less the time ffmpeg needs to start and end with a single frame.
            const double startup = std::max(0.0, runFfmpeg(area, 1, cpu));
            const double theirs = frames > 1 && seconds > startup ? (frames - 1) / (seconds - startup) : frames / seconds;
            std::printf("ffmpeg x11grab+mjpeg -threads 1: %.1f fps (%.2f s, %.2f s of it start-up)\n", theirs, seconds,
                        startup);
            std::printf("ratio ours/ffmpeg: %.2f by snapshots handled, %.2f by frames stored\n", ours / theirs,
                        flat.stored / flat.wallSeconds / theirs);
        }
    }

    if (o.animate) {
        animation.kill();
        animation.waitForFinished();
    }
    return 0;
}
