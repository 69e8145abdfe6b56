// SPDX-License-Identifier: GPL-3.0-or-later
// The real recorder (时钟_录制's tick, the capture, the workers, the frame store) on
// $DISPLAY, against ffmpeg's x11grab + mjpeg with all its threads, in the same run:
//   record_bench [--seconds S] [--fps F] [--format jpeg|png|bmp|none] [--size WxH]
//                [--memory-seconds M] [--no-animate] [--no-stamp]
// 1. Paced: a recording at F frames a second for S seconds (default 10 s at 60). Prints
//    the frames stored against the frames asked, whether the stored delays add up to the
//    time recorded, the CPU time per frame and the tick's lateness.
// 2. Unpaced: the recorder's timer at its shortest (1 ms) for S seconds: captures
//    handled and frames stored a second, against ffmpeg grabbing and encoding the same
//    area as fast as it can (-framerate 1000, -threads 0).
// 3. Memory: a paced recording of M seconds (default 60; 0 skips it), its resident
//    size sampled every second.
// A child process (not pinned to any core, like the bench itself) keeps a window over
// the area changing. Unless --no-stamp is given, every capture also gets a counter in its
// first pixels, so that no two captures are equal and every one is encoded, as ffmpeg
// encodes every frame it grabs. Goals: stored rate ≥ F − 1 a second; the stored delays
// add up to the time from the start to the last capture (stamped runs); unpaced captures ≥ 2× ffmpeg's frames; resident size
// flat (the last sample within 10 % or 64 MiB of the one after the first 10 s). The
// exit status is 0 only when every goal was measured and met; a run that could not
// measure (no display, no ffmpeg, nothing stored) fails.
// For 4K: run it on an Xvfb screen of 3840x2160 with --fps 30.
#include "board/board_state.h"
#include "core/core_state.h"
#include "platform/paced_timer.h"
#include "platform/x11_screen.h"
#include "recording/capture.h"
#include "recording/recorder.h"
#include "recording/recording_host.h"
#include "recording/recording_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct Options {
    double seconds = 10;
    int fps = 60;
    QString format = QStringLiteral("jpeg");
    QSize size;
    double memorySeconds = 60;
    bool animate = true;
    bool stamp = true;
};

int formatIndex(const QString& name)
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

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : -1;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// The changing window: moving bars, a moving box and a counter, repainted as fast as
// the event loop allows.
class Animation final : public QWidget {
public:
    explicit Animation(QSize size) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setGeometry(QRect(QPoint(0, 0), size));
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            ++frame_;
            update();
        });
        timer->start(5);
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

// The screen, each capture stamped with a counter in its first pixels.
class StampedSource final : public CaptureSource {
public:
    StampedSource(std::unique_ptr<CaptureSource> screen, bool stamp) : screen_(std::move(screen)), stamp_(stamp) {}
    bool available() const override { return screen_->available(); }
    QSize screenSize() override { return screen_->screenSize(); }
    QImage grabScreen() override
    {
        timer_.start();
        return stamped(screen_->grabScreen());
    }
    QImage grabRect(const QRect& rect) override
    {
        timer_.start();
        return stamped(screen_->grabRect(rect));
    }
    QImage grabWindow(ScreenWindow window) override
    {
        timer_.start();
        return stamped(screen_->grabWindow(window));
    }
    std::optional<QPoint> pointerPosition() override { return screen_->pointerPosition(); }
    ScreenWindow foregroundWindow() override { return screen_->foregroundWindow(); }
    std::optional<QRect> windowRect(ScreenWindow window) override { return screen_->windowRect(window); }
    QString windowTitle(ScreenWindow window) override { return screen_->windowTitle(window); }
    WindowShowing windowShowing(ScreenWindow window) override { return screen_->windowShowing(window); }
    FrameGrab grabFrame(const FrameGrabRequest& request) override
    {
        timer_.start();
        FrameGrab grab = screen_->grabFrame(request);
        grab.picture = stamped(std::move(grab.picture));
        return grab;
    }
    void prepareSnapshots(QSize size) override { screen_->prepareSnapshots(size); }
    void releaseSpareBuffers(QSize keep) override { screen_->releaseSpareBuffers(keep); }
    quint64 serverWaits() const override { return screen_->serverWaits(); }
    int grabs = 0;
    std::vector<double> grabMs; // each snapshot's share of its tick

private:
    QImage stamped(QImage image)
    {
        grabMs.push_back(double(timer_.nsecsElapsed()) / 1e6);
        ++grabs;
        if (!stamp_ || image.isNull())
            return image;
        // Written in place: the buffer was filled for this capture alone, and a copy
        // here would cost the tick a whole picture. The counter's bits are black and
        // white 8 × 8 blocks along the top, which survive JPEG.
        if (image.width() < 8 * 32 || image.height() < 8)
            return image;
        const quint64 n = ++counter_;
        auto* bits = const_cast<uchar*>(image.constBits());
        for (int y = 0; y < 8; ++y) {
            auto* row = reinterpret_cast<quint32*>(bits + qsizetype(y) * image.bytesPerLine());
            for (int bit = 0; bit < 32; ++bit)
                std::fill_n(row + bit * 8, 8, (n >> bit) & 1 ? 0xffffffffu : 0xff000000u);
        }
        return image;
    }
    std::unique_ptr<CaptureSource> screen_;
    QElapsedTimer timer_;
    bool stamp_;
    quint64 counter_ = 0;
};

class SilentPrompts final : public Prompts {
public:
    void message(const QString& text, const QString&, PromptIcon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool askYesNo(const QString&, const QString&, PromptIcon) override { return false; }
    PromptAnswer askYesNoCancel(const QString&, const QString&, PromptIcon) override { return PromptAnswer::Cancel; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
};

// The recorder's host: a real timer, no window.
class BenchHost final : public RecordingHost {
public:
    BenchHost(const QString& folder, std::shared_ptr<CaptureSource> source)
    {
        core_.prompts = std::make_unique<SilentPrompts>();
        core_.settingsPath = folder + QStringLiteral("/gifpz.ini");
        core_.settings = std::make_unique<Settings>(core_.settingsPath);
        if (!core_.frameStore.create(folder))
            std::fprintf(stderr, "no frame store in %s\n", qPrintable(folder));
        createWorkBoards(board_.canvases);
        rec_.captureSource = std::move(source);
        // The main window's 时钟_录制.
        QObject::connect(&timer_, &PacedTimer::timeout, &timer_, [this] {
            QElapsedTimer t;
            t.start();
            if (sinceTick_.isValid())
                tickGapsMs.push_back(double(sinceTick_.nsecsElapsed()) / 1e6);
            sinceTick_.start();
            const int grabsBefore = grabs ? grabs() : 0;
            recordingTick(*this);
            tickMs.push_back(double(t.nsecsElapsed()) / 1e6);
            if (grabs && grabs() != grabsBefore)
                lastCaptureTickMs = rec_.lastTickMs;
        });
        rec_.pipeline.setResultNotifier([this] {
            QMetaObject::invokeMethod(
                &timer_, [this] { storeFinishedRecordedFrames(*this); }, Qt::QueuedConnection);
        });
    }
    ~BenchHost() override
    {
        rec_.pipeline.setResultNotifier({});
        core_.frameStore.closeAndDelete();
    }

    QString rate;
    int format = 2;
    std::vector<double> tickMs;
    std::vector<double> tickGapsMs; // from one tick's start to the next's
    std::function<int()> grabs;     // snapshots taken so far
    qint64 lastCaptureTickMs = 0;   // the clock at the last tick that took a snapshot

    CoreGlobals& core() override { return core_; }
    BoardGlobals& board() override { return board_; }
    RecordingGlobals& recording() override { return rec_; }
    void startTimer(int intervalMs) override { timer_.start(intervalMs); }
    void stopTimer() override
    {
        timer_.stop();
        timer_.setInterval(0);
    }
    int timerInterval() const override { return timer_.interval(); }
    void startWindowPicking() override {}
    void stopWindowPicking() override {}
    bool windowPicking() const override { return false; }
    QString rateText() const override { return rate; }
    QString frameLimitText() const override { return QStringLiteral("不限"); }
    QString sizeLimitText() const override { return QStringLiteral("不限"); }
    int frameFormatIndex() const override { return format; }
    bool recordCursor() const override { return false; }
    bool recordSound() const override { return false; }
    bool loopPlayback() const override { return false; }
    void setStatusPart(int, const QString&) override {}
    void showRecordingNotice(const QString& text) override { notices.push_back(text); }
    void showRecorderState() override {}
    void showMinimiseWhileRecording() override {}
    void minimiseToTray() override {}
    void restoreFromTray() override {}
    bool windowMinimised() const override { return false; }
    bool windowVisible() const override { return true; }
    ScreenWindow ownWindow() const override { return 0; }
    void refreshFrameRows() override {}
    void showFirstFrame() override {}
    std::vector<QString> notices;

private:
    CoreGlobals core_;
    BoardGlobals board_;
    RecordingGlobals rec_;
    PacedTimer timer_;
    QElapsedTimer sinceTick_;
};

struct Run {
    int ticks = 0;
    int grabs = 0;
    int stored = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    qint64 delaySumMs = 0;
    qint64 capturedMs = 0; // from the start to the last capture, on the recorder's clock
    std::vector<double> tickMs;
    std::vector<double> grabMs;
    std::vector<double> tickGapsMs;
    std::vector<double> residentMiB; // one a second
    bool fellBehind = false;
};

// One recording of `seconds` at the rate text, through the real tick.
Run record(const std::shared_ptr<StampedSource>& source, const QRect& area, const QString& rate, int format,
           double seconds)
{
    QTemporaryDir folder;
    BenchHost host(folder.path(), source);
    host.rate = rate;
    host.format = format;
    RecordingGlobals& rec = host.recording();
    if (area != QRect(QPoint(0, 0), source->screenSize())) {
        rec.recordRegion = Rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
        rec.sourceKind = CaptureSourceKind::Region;
    }
    Run run;
    const int grabs0 = source->grabs;
    host.grabs = [&source] { return source->grabs; };
    source->grabMs.clear();
    QEventLoop loop;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &loop, [&] { run.residentMiB.push_back(residentMiB()); });
    QElapsedTimer wall;
    QElapsedTimer starting;
    starting.start();
    toggleRecording(host);
    // The recording's time counts from here: getting ready (memory for the snapshots,
    // the board's size) comes before its clock starts.
    std::printf("recording ready after %.0f ms\n", double(starting.nsecsElapsed()) / 1e6);
    const double cpu0 = cpuSeconds();
    wall.start();
    const qint64 startMs = rec.lastTickMs;
    sampler.start(1000);
    QTimer::singleShot(int(seconds * 1000), &loop, [&] {
        toggleRecording(host); // stores what is still in flight
        loop.quit();
    });
    loop.exec();
    run.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    run.cpuSeconds = cpuSeconds() - cpu0;
    run.grabs = source->grabs - grabs0;
    run.ticks = int(host.tickMs.size());
    run.tickMs = host.tickMs;
    run.grabMs = source->grabMs;
    run.tickGapsMs = host.tickGapsMs;
    run.fellBehind = !host.notices.empty();
    run.capturedMs = host.lastCaptureTickMs - startMs;
    const FrameStore& store = host.core().frameStore;
    run.stored = store.count();
    for (const FrameRecord& r : store.frameList())
        run.delaySumMs += r.delayMs;
    return run;
}

// Frames a second ffmpeg grabs and encodes over the area, start-up left out; -1 when
// it did not run.
double ffmpegRate(const QRect& area, int frames)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return -1;
    const auto seconds = [&](int n) {
        const QStringList args{
            QStringLiteral("-hide_banner"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-f"),
            QStringLiteral("x11grab"),
            QStringLiteral("-draw_mouse"),
            QStringLiteral("0"),
            QStringLiteral("-framerate"),
            QStringLiteral("1000"),
            QStringLiteral("-video_size"),
            QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
            QStringLiteral("-i"),
            QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(area.x()).arg(area.y()),
            QStringLiteral("-frames:v"),
            QString::number(n),
            QStringLiteral("-c:v"),
            QStringLiteral("mjpeg"),
            QStringLiteral("-threads"),
            QStringLiteral("0"),
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("-")};
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        process.start(ffmpeg, args);
        if (!process.waitForStarted() || !process.waitForFinished(600000)
            || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return -1.0;
        return double(timer.nsecsElapsed()) / 1e9;
    };
    const double all = seconds(frames);
    const double one = seconds(1);
    if (all <= 0 || one <= 0 || all <= one)
        return -1;
    return double(frames - 1) / (all - one);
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
        } else if (a == QLatin1String("--memory-seconds")) {
            o.memorySeconds = next.toDouble();
            ++i;
        } else if (a == QLatin1String("--size")) {
            const QStringList wh = next.split(QLatin1Char('x'));
            if (wh.size() != 2)
                return false;
            o.size = QSize(wh[0].toInt(), wh[1].toInt());
            ++i;
        } else if (a == QLatin1String("--no-animate")) {
            o.animate = false;
        } else if (a == QLatin1String("--no-stamp")) {
            o.stamp = false;
        } else {
            return false;
        }
    }
    const QStringList formats{"jpeg", "png", "bmp", "none"};
    return o.seconds > 0 && o.fps > 0 && o.fps <= 1000 && o.memorySeconds >= 0 && formats.contains(o.format);
}

void printRun(const char* name, const Run& r, int intervalMs)
{
    const auto late = std::count_if(r.tickGapsMs.begin(), r.tickGapsMs.end(),
                                    [intervalMs](double gap) { return gap > 1.5 * intervalMs; });
    std::printf("%s: gaps between ticks: median %.2f ms, p95 %.2f ms, longest %.1f ms; %ld over 1.5 intervals\n", name,
                percentile(r.tickGapsMs, 0.5), percentile(r.tickGapsMs, 0.95), percentile(r.tickGapsMs, 1.0),
                long(late));
    std::printf("%s: %d ticks, %d captures, %d frames stored in %.2f s (%.1f captures/s, %.1f frames/s); "
                "CPU %.1f ms per frame stored (%.0f%% of a core); tick median %.2f ms, p95 %.2f ms, max %.2f ms "
                "(the snapshot median %.2f ms)%s\n",
                name, r.ticks, r.grabs, r.stored, r.wallSeconds, r.grabs / r.wallSeconds, r.stored / r.wallSeconds,
                r.stored > 0 ? 1000.0 * r.cpuSeconds / r.stored : 0.0, 100.0 * r.cpuSeconds / r.wallSeconds,
                percentile(r.tickMs, 0.5), percentile(r.tickMs, 0.95), percentile(r.tickMs, 1.0),
                percentile(r.grabMs, 0.5), r.fellBehind ? "; the workers fell behind" : "");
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
        std::fprintf(stderr, "usage: record_bench [--seconds S] [--fps F] [--format jpeg|png|bmp|none] [--size WxH] "
                             "[--memory-seconds M] [--no-animate] [--no-stamp]\n");
        return 2;
    }
    auto source = std::make_shared<StampedSource>(createScreenCaptureSource(), o.stamp);
    const QSize screen = source->screenSize();
    if (!source->available() || screen.isEmpty()) {
        std::fprintf(stderr, "FAILED: no X display ($DISPLAY): nothing measured\n");
        return 1;
    }
    const QRect area = QRect(QPoint(0, 0), o.size.isValid() ? o.size : screen).intersected(QRect(QPoint(0, 0), screen));

    QProcess animation;
    if (o.animate) {
        animation.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--animate"), QStringLiteral("%1x%2").arg(area.width()).arg(area.height())});
        if (!animation.waitForStarted()) {
            std::fprintf(stderr, "FAILED: the animation did not start\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    const int format = formatIndex(o.format);
    std::printf("area %dx%d on %s, format %s, %u processor cores, captures %s\n", area.width(), area.height(),
                qPrintable(qEnvironmentVariable("DISPLAY")), qPrintable(o.format), std::thread::hardware_concurrency(),
                o.stamp ? "stamped (all differ)" : "as the screen shows them");

    QStringList missed;
    QStringList unmeasured;

    // 1. Paced.
    const Run paced = record(source, area, QString::number(o.fps), format, o.seconds);
    printRun("paced", paced, std::max(1, 1000 / o.fps));
    const int interval = std::max(1, 1000 / o.fps);
    const int asked = int(o.seconds * 1000 / interval);
    std::printf("paced: asked %d frames a second (timer %d ms, %d frames in %.1f s); stored %d (%.1f%%)\n", o.fps,
                interval, asked, o.seconds, paced.stored, asked > 0 ? 100.0 * paced.stored / asked : 0.0);
    std::printf("paced: stored delays add up to %.3f s; the last capture came %.3f s after the start (%.3f s "
                "recorded in all)\n",
                paced.delaySumMs / 1000.0, paced.capturedMs / 1000.0, paced.wallSeconds);
    // The rate over the time recorded: from the start to the last capture and its
    // interval (the wait at the stop for the pictures in flight is no recording time).
    const double pacedRate = paced.stored * 1000.0 / double(std::max<qint64>(1, paced.capturedMs + interval));
    std::printf("paced: %.1f frames stored a second of recording\n", pacedRate);
    if (paced.stored == 0) {
        unmeasured << QStringLiteral("paced run stored nothing");
    } else {
        if (pacedRate < o.fps - 1)
            missed << QStringLiteral("paced rate %1 < %2").arg(pacedRate, 0, 'f', 1).arg(o.fps - 1);
        // Every capture differs, so every one is a frame and the delays must add up to
        // the time of the last one, to the millisecond.
        if (o.stamp && std::abs(paced.delaySumMs - paced.capturedMs) > 1)
            missed << QStringLiteral("delays add up to %1 ms, the captures took %2 ms")
                          .arg(paced.delaySumMs)
                          .arg(paced.capturedMs);
    }

    // 2. Unpaced, against ffmpeg.
    const Run flat = record(source, area, QStringLiteral("1000"), format, o.seconds);
    printRun("unpaced", flat, 1);
    const double ours = flat.grabs / flat.wallSeconds;
    const double theirs = ffmpegRate(area, std::max(30, int(std::min(ours, 500.0) * o.seconds / 2)));
    if (theirs <= 0) {
        unmeasured << QStringLiteral("ffmpeg x11grab + mjpeg did not run");
    } else {
        std::printf("ffmpeg x11grab + mjpeg, all threads: %.1f frames/s\n", theirs);
        std::printf("ratio ours/ffmpeg: %.2f by captures handled, %.2f by frames stored\n", ours / theirs,
                    flat.stored / flat.wallSeconds / theirs);
        if (flat.stored == 0)
            unmeasured << QStringLiteral("unpaced run stored nothing");
        else if (ours < 2 * theirs)
            missed << QStringLiteral("unpaced %1 < 2 × ffmpeg's %2").arg(ours, 0, 'f', 1).arg(theirs, 0, 'f', 1);
    }

    // 3. Memory over a long recording.
    if (o.memorySeconds > 0) {
        const Run longRun = record(source, area, QString::number(o.fps), format, o.memorySeconds);
        printRun("long", longRun, std::max(1, 1000 / o.fps));
        const std::vector<double>& rss = longRun.residentMiB;
        const size_t warm = std::min(rss.size(), size_t(std::max(1.0, o.memorySeconds / 10)));
        if (rss.size() < 3 || warm >= rss.size() || rss[warm] <= 0) {
            unmeasured << QStringLiteral("too few memory samples");
        } else {
            const double base = rss[warm], last = rss.back(), most = *std::max_element(rss.begin(), rss.end());
            std::printf("memory: resident %.1f MiB after %zu s, %.1f MiB at the end, %.1f MiB at most\n", base, warm,
                        last, most);
            if (last > std::max(base * 1.1, base + 64))
                missed << QStringLiteral("memory grew from %1 to %2 MiB").arg(base, 0, 'f', 1).arg(last, 0, 'f', 1);
        }
    }

    if (o.animate) {
        animation.kill();
        animation.waitForFinished();
    }
    if (!unmeasured.isEmpty()) {
        std::printf("FAILED, not measured: %s\n", qPrintable(unmeasured.join(QStringLiteral("; "))));
        return 1;
    }
    std::printf("goals missed: %s\n", missed.isEmpty() ? "none" : qPrintable(missed.join(QStringLiteral("; "))));
    return missed.isEmpty() ? 0 : 1;
}
