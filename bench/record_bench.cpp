// SPDX-License-Identifier: GPL-3.0-or-later
// The real recorder (时钟_录制's tick, the capture, the workers, the frame store) on
// $DISPLAY, against ffmpeg's x11grab + mjpeg with all its threads, in the same run:
//   record_bench [--seconds S] [--fps F] [--format jpeg|png|bmp|none] [--size WxH]
//                [--memory-seconds M] [--fresh-runs N] [--busy-seconds B]
//                [--program PATH] [--no-animate] [--no-stamp]
// 1. Paced: a recording at F frames a second for S seconds (default 10 s at 60). Prints
//    the frames stored against the frames asked, whether the stored delays add up to the
//    time recorded, the CPU time per frame, the tick's lateness and how often a tick
//    waited for the X server.
// 2. Unpaced: the recorder's timer at its shortest (1 ms) for S seconds: captures
//    handled and frames stored a second, against ffmpeg grabbing and encoding the same
//    area as fast as it can (-framerate 1000, -threads 0).
// 3. Memory: a paced recording of M seconds (default 60; 0 skips it), its resident
//    size sampled every second.
// 4. The press: N times (default 3; 0 skips it) a fresh copy of the program (PATH, by
//    default the tamberly built beside this bench) is started with 每秒帧数 F, and F2 is
//    pressed through XTEST while a clock child writes the time into the screen; the
//    first frame stored tells when the first picture was taken. Prints each press's
//    time to the first picture.
// 5. A busy screen: an xterm filling the area with scrolling text (od of /dev/urandom)
//    keeps the X server busy while the recorder records at F frames a second for B
//    seconds (default 8; 0 skips it), then ffmpeg x11grab at -framerate F for as long
//    over the same screen, once passing the pictures on and once coding them as MJPEG:
//    pictures a second, side by side.
// Through the real program, F2 typed through XTEST, each without a tray and with one
// (trayer, started by the bench; a display that has a tray of its own cannot give the
// rows without one): the paced recording (pictures a second as the program counts them,
// with --seconds and --fps), the first frames (--fresh-runs recordings of 1 s on a red
// desktop: the first frame must show red wherever the program's windows were) and the
// busy screen (beside ffmpeg x11grab passing its pictures on; the frames stored are
// fewer wherever the screen repeats itself, which the program stores once).
// Parts 1 to 3 keep a window over the area changing (a child process not pinned to any
// core, like the bench itself). Unless --no-stamp is given, every capture also gets a
// counter in its first pixels, so that no two captures are equal and every one is
// encoded, as ffmpeg encodes every frame it grabs. Goals: stored rate ≥ F − 1 a second;
// the stored delays add up to the time from the start to the last capture and its
// interval (stamped runs); unpaced captures ≥ 2× ffmpeg's frames; resident size flat
// (the last sample within 10 % or 64 MiB of the one after the first 10 s); every press's
// first picture within one interval and 50 ms; on the busy screen ≥ 95 % of the better
// of ffmpeg's two rates. The exit status is 0 only when every goal was measured and met; a
// run that could not measure (no display, no ffmpeg, no xterm, no program, nothing
// stored, no clock in the first frame) fails.
// For 4K: run it on an Xvfb screen of 3840x2160 with --fps 30.
#include "board/board_state.h"
#include "core/core_state.h"
#include "core/settings.h"
#include "platform/paced_timer.h"
#include "platform/x11_screen.h"
#include "recording/capture.h"
#include "recording/recorder.h"
#include "recording/recording_host.h"
#include "recording/recording_state.h"
#include "record_bench_press.h"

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

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace record_bench;

struct Options {
    double seconds = 10;
    int fps = 60;
    QString format = QStringLiteral("jpeg");
    QSize size;
    double memorySeconds = 60;
    bool animate = true;
    bool stamp = true;
    int freshRuns = 3;
    double busySeconds = 8;
    QString program;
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
        setParts({&core_, &core_, &board_.canvases, &board_.document, nullptr, nullptr});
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

    RecordingState& recording() override { return rec_; }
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
    std::vector<ScreenWindow> minimiseToTray() override { return {}; }
    void settleMinimised() override {}
    void restoreFromTray() override {}
    bool windowMinimised() const override { return false; }
    bool windowVisible() const override { return true; }
    ScreenWindow ownWindow() const override { return 0; }
    void refreshFrameRows() override {}
    void showFirstFrame() override {}
    std::vector<QString> notices;

private:
    CoreState core_;
    BoardState board_;
    RecordingState rec_;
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
    quint64 serverWaits = 0; // times the source waited for the X server during the ticks
};

// One recording of `seconds` at the rate text, through the real tick.
Run record(const std::shared_ptr<StampedSource>& source, const QRect& area, const QString& rate, int format,
           double seconds)
{
    QTemporaryDir folder;
    BenchHost host(folder.path(), source);
    host.rate = rate;
    host.format = format;
    RecordingState& rec = host.recording();
    if (area != QRect(QPoint(0, 0), source->screenSize())) {
        rec.recordRegion = Rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
        rec.sourceKind = CaptureSourceKind::Region;
    }
    // As the program does at start-up and when the source changes.
    prepareSourceSnapshots(rec);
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
    // The press takes the first picture itself.
    std::printf("the press took %.0f ms, the first picture included\n", double(starting.nsecsElapsed()) / 1e6);
    const double cpu0 = cpuSeconds();
    const quint64 waits0 = source->serverWaits();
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
    run.serverWaits = source->serverWaits() - waits0;
    run.ticks = int(host.tickMs.size());
    run.tickMs = host.tickMs;
    run.grabMs = source->grabMs;
    run.tickGapsMs = host.tickGapsMs;
    run.fellBehind = !host.notices.empty();
    run.capturedMs = host.lastCaptureTickMs - startMs;
    const FrameStore& store = host.frames().frameStore;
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

// Pictures a second ffmpeg's x11grab takes of the area at `fps` over `seconds`, the
// pictures only passed on, or coded as MJPEG with all its threads; -1 when it did not run.
double ffmpegPacedRate(const QRect& area, int fps, double seconds, bool mjpeg)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return -1;
    QStringList args{QStringLiteral("-hide_banner"),
                     QStringLiteral("-nostats"),
                     QStringLiteral("-loglevel"),
                     QStringLiteral("error"),
                     QStringLiteral("-f"),
                     QStringLiteral("x11grab"),
                     QStringLiteral("-draw_mouse"),
                     QStringLiteral("0"),
                     QStringLiteral("-framerate"),
                     QString::number(fps),
                     QStringLiteral("-video_size"),
                     QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
                     QStringLiteral("-t"),
                     QString::number(seconds),
                     QStringLiteral("-i"),
                     QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(area.x()).arg(area.y())};
    // The grab's own time base: two pictures close together keep two time stamps.
    if (mjpeg)
        args << QStringLiteral("-c:v") << QStringLiteral("mjpeg") << QStringLiteral("-threads") << QStringLiteral("0")
             << QStringLiteral("-enc_time_base") << QStringLiteral("-1");
    else
        args << QStringLiteral("-c:v") << QStringLiteral("copy");
    args << QStringLiteral("-fps_mode") << QStringLiteral("passthrough") << QStringLiteral("-progress")
         << QStringLiteral("pipe:1") << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(ffmpeg, args);
    if (!process.waitForStarted() || !process.waitForFinished(int(seconds * 1000) + 60000)
        || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    int frames = -1;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (line.startsWith("frame="))
            frames = line.mid(6).trimmed().toInt();
    return frames > 0 ? frames / seconds : -1;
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
        } else if (a == QLatin1String("--fresh-runs")) {
            o.freshRuns = next.toInt();
            ++i;
        } else if (a == QLatin1String("--busy-seconds")) {
            o.busySeconds = next.toDouble();
            ++i;
        } else if (a == QLatin1String("--program")) {
            o.program = next;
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
    return o.seconds > 0 && o.fps > 0 && o.fps <= 1000 && o.memorySeconds >= 0 && o.freshRuns >= 0 && o.busySeconds >= 0
           && formats.contains(o.format);
}

void printRun(const char* name, const Run& r, int intervalMs)
{
    const auto late = std::count_if(r.tickGapsMs.begin(), r.tickGapsMs.end(),
                                    [intervalMs](double gap) { return gap > 1.5 * intervalMs; });
    std::printf("%s: gaps between ticks: median %.2f ms, p95 %.2f ms, longest %.1f ms; %ld over 1.5 intervals; "
                "%.2f waits for the X server a tick\n",
                name, percentile(r.tickGapsMs, 0.5), percentile(r.tickGapsMs, 0.95), percentile(r.tickGapsMs, 1.0),
                long(late), r.ticks > 0 ? double(r.serverWaits) / r.ticks : 0.0);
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
    // The children: a window that keeps changing, or the clock, until killed.
    if (argc == 3 && (qstrcmp(argv[1], "--animate") == 0 || qstrcmp(argv[1], "--clock") == 0)) {
        // Gone with the bench, however it ends: a window left over would cover the screen.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        QApplication app(argc, argv);
        const QStringList wh = QString::fromLatin1(argv[2]).split(QLatin1Char('x'));
        const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
        std::unique_ptr<QWidget> window;
        if (qstrcmp(argv[1], "--clock") == 0)
            window = std::make_unique<Clock>(size);
        else
            window = std::make_unique<Animation>(size);
        window->show();
        return app.exec();
    }

    QGuiApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr, "usage: record_bench [--seconds S] [--fps F] [--format jpeg|png|bmp|none] [--size WxH] "
                             "[--memory-seconds M] [--fresh-runs N] [--busy-seconds B] [--program PATH] "
                             "[--no-animate] [--no-stamp]\n");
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
    if (o.animate && !startChild(animation, "--animate", area.size())) {
        std::fprintf(stderr, "FAILED: the animation did not start\n");
        return 1;
    }
    const int format = formatIndex(o.format);
    std::printf("area %dx%d on %s, format %s, %u processor cores, captures %s\n", area.width(), area.height(),
                qPrintable(qEnvironmentVariable("DISPLAY")), qPrintable(o.format), std::thread::hardware_concurrency(),
                o.stamp ? "stamped (all differ)" : "as the screen shows them");

    QStringList missed;
    QStringList unmeasured;
    const QString binary = o.program.isEmpty() ? QStringLiteral(TAMBERLY_BINARY) : o.program;
    ScreenClient client;
    // Runs `run` without a tray and then with one (trayer, started here when the display
    // has none): the program hides into the tray, or minimises where there is none.
    const auto withAndWithoutTray = [&](const QString& what, const std::function<void(const char*)>& run) {
        if (!client.usable()) {
            unmeasured << QStringLiteral("no XTEST or no F2 key on this display: no %1").arg(what);
            return;
        }
        if (client.hasTray())
            unmeasured << QStringLiteral("a tray runs on this display already: no %1 without one").arg(what);
        else
            run("without a tray");
        QProcess trayer;
        if (!client.hasTray()) {
            trayer.start(QStringLiteral("trayer"),
                         {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                          QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                          QStringLiteral("--width"), QStringLiteral("200"), QStringLiteral("--height"),
                          QStringLiteral("24")});
            for (int i = 0; i < 200 && trayer.state() != QProcess::NotRunning && !client.hasTray(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!client.hasTray()) {
                unmeasured << QStringLiteral("no tray (trayer) could be started: no %1 with one").arg(what);
                return;
            }
        }
        run("with a tray");
        if (trayer.state() != QProcess::NotRunning) {
            trayer.terminate();
            trayer.waitForFinished(5000);
        }
    };

    // 1. Paced.
    const Run paced = record(source, area, QString::number(o.fps), format, o.seconds);
    printRun("paced", paced, std::max(1, 1000 / o.fps));
    const int interval = std::max(1, 1000 / o.fps);
    const int asked = int(o.seconds * 1000 / interval);
    std::printf("paced: asked %d frames a second (timer %d ms, %d frames in %.1f s); stored %d (%.1f%%)\n", o.fps,
                interval, asked, o.seconds, paced.stored, asked > 0 ? 100.0 * paced.stored / asked : 0.0);
    std::printf("paced: stored delays add up to %.3f s; the last capture came %.3f s after the first (%.3f s "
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
        // the time of the last one and its interval (the first, taken at the press,
        // stands for one interval), to the millisecond.
        if (o.stamp && std::abs(paced.delaySumMs - (paced.capturedMs + interval)) > 1)
            missed << QStringLiteral("delays add up to %1 ms, the captures took %2 ms and an interval")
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

    // 3b. The same paced recording through the real program, F2 typed through XTEST.
    withAndWithoutTray(QStringLiteral("paced recording through the program"), [&](const char* tray) {
        QString why;
        const std::optional<ProgramRecording> r = recordThroughProgram(binary, o.fps, o.seconds, client, why);
        if (!r) {
            unmeasured << QStringLiteral("program paced, %1: %2").arg(QLatin1String(tray), why);
            return;
        }
        std::printf("program paced, %s: %d pictures taken, %.1f a second (asked %d), %d frames stored; first "
                    "picture %lld ms after the press reached it\n",
                    tray, r->pictures, r->picturesPerSecond, o.fps, r->frames, (long long)r->firstPictureMs);
        if (r->picturesPerSecond < o.fps - 1)
            missed << QStringLiteral("program paced, %1: %2 pictures a second < %3")
                          .arg(QLatin1String(tray))
                          .arg(r->picturesPerSecond, 0, 'f', 1)
                          .arg(o.fps - 1);
    });

    if (o.animate) {
        animation.kill();
        animation.waitForFinished();
    }

    // 4. The press that starts a fresh program's first recording.
    if (o.freshRuns > 0) {
        const double bound = interval + 50;
        ScreenClient& display = client;
        QProcess clock;
        if (!display.usable()) {
            unmeasured << QStringLiteral("no XTEST or no F2 key on this display");
        } else if (!startChild(clock, "--clock", screen)) {
            unmeasured << QStringLiteral("the clock did not start");
        } else {
            std::vector<double> times;
            for (int run = 1; run <= o.freshRuns; ++run) {
                QString why;
                const std::optional<double> ms = pressToFirstPicture(binary, o.fps, display, why);
                if (!ms) {
                    unmeasured << QStringLiteral("press %1: %2").arg(run).arg(why);
                    continue;
                }
                times.push_back(*ms);
                std::printf("press %d: a fresh program's first recording (%dx%d, %d a second) took its first "
                            "picture %.0f ms after F2 went down (bound %.0f ms)\n",
                            run, screen.width(), screen.height(), o.fps, *ms, bound);
                if (*ms > bound)
                    missed << QStringLiteral("press %1: first picture after %2 ms > %3 ms")
                                  .arg(run)
                                  .arg(*ms, 0, 'f', 0)
                                  .arg(bound, 0, 'f', 0);
            }
            clock.kill();
            clock.waitForFinished();
        }
    }

    // 4b. The first frame of a recording started with F2 through the real program, on a
    // red desktop: where the program's windows were before the press it shows red.
    if (o.freshRuns > 0) {
        client.showRedDesktop(screen);
        withAndWithoutTray(QStringLiteral("first frames"), [&](const char* tray) {
            int shown = 0, measured = 0;
            std::vector<double> firsts;
            for (int run = 1; run <= o.freshRuns; ++run) {
                QString why;
                const std::optional<ProgramRecording> r = recordThroughProgram(binary, o.fps, 1.0, client, why);
                if (!r) {
                    unmeasured << QStringLiteral("first frame %1, %2: %3").arg(run).arg(QLatin1String(tray), why);
                    continue;
                }
                ++measured;
                firsts.push_back(double(r->firstPictureMs));
                const int wrong = pixelsNotRed(r->first, r->windows);
                if (wrong > 0) {
                    ++shown;
                    missed << QStringLiteral("first frame %1, %2: %3 pixels of the program's windows")
                                  .arg(run)
                                  .arg(QLatin1String(tray))
                                  .arg(wrong);
                }
            }
            std::printf("first frames, %s: %d of %d show the program's windows; first picture %.0f ms (median), "
                        "%.0f ms (longest) after the press reached the program\n",
                        tray, shown, measured, percentile(firsts, 0.5), percentile(firsts, 1.0));
        });
        client.removeRedDesktop();
    }

    // 5. A busy screen: a terminal scrolling text, ours and ffmpeg's pictures a second.
    if (o.busySeconds > 0) {
        const QString xterm = QStandardPaths::findExecutable(QStringLiteral("xterm"));
        QProcess terminal;
        if (xterm.isEmpty()) {
            unmeasured << QStringLiteral("no xterm for the busy screen");
        } else {
            // The "fixed" font's 6 × 13 cells over the whole area.
            terminal.start(xterm, {QStringLiteral("-geometry"),
                                   QStringLiteral("%1x%2+%3+%4")
                                       .arg(area.width() / 6)
                                       .arg(area.height() / 13)
                                       .arg(area.x())
                                       .arg(area.y()),
                                   QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                                   QStringLiteral("while :; do head -c 4000 /dev/urandom | od -x | head -40; done")});
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            if (!terminal.waitForStarted() || terminal.state() != QProcess::Running) {
                unmeasured << QStringLiteral("the busy terminal did not start");
            } else {
                const Run busy = record(source, area, QString::number(o.fps), format, o.busySeconds);
                printRun("busy", busy, interval);
                const double oursBusy = busy.stored * 1000.0 / double(std::max<qint64>(1, busy.capturedMs + interval));
                // ffmpeg grabbing only, and grabbing and coding: ours are held to the better.
                const double grabbing = ffmpegPacedRate(area, o.fps, o.busySeconds, false);
                const double coding = ffmpegPacedRate(area, o.fps, o.busySeconds, true);
                const double theirsBusy = std::max(grabbing, coding);
                if (terminal.state() != QProcess::Running)
                    unmeasured << QStringLiteral("the busy terminal ended during the runs");
                if (busy.stored == 0) {
                    unmeasured << QStringLiteral("busy run stored nothing");
                } else if (grabbing <= 0 || coding <= 0) {
                    unmeasured << QStringLiteral("ffmpeg x11grab at %1 a second did not run").arg(o.fps);
                } else {
                    std::printf("busy screen: ours %.1f pictures/s (%d stored in %.2f s); ffmpeg x11grab at "
                                "-framerate %d: %.1f pictures/s passed on, %.1f coded as MJPEG; ratio %.2f\n",
                                oursBusy, busy.stored, (busy.capturedMs + interval) / 1000.0, o.fps, grabbing, coding,
                                oursBusy / theirsBusy);
                    if (oursBusy < 0.95 * theirsBusy)
                        missed << QStringLiteral("busy screen %1 < 95 % of ffmpeg's %2")
                                      .arg(oursBusy, 0, 'f', 1)
                                      .arg(theirsBusy, 0, 'f', 1);
                }
                // Through the real program, beside ffmpeg grabbing only in the same minute.
                withAndWithoutTray(QStringLiteral("busy recording through the program"), [&](const char* tray) {
                    QString why;
                    const std::optional<ProgramRecording> r =
                        recordThroughProgram(binary, o.fps, o.busySeconds, client, why);
                    const double theirs = ffmpegPacedRate(area, o.fps, o.busySeconds, false);
                    if (!r) {
                        unmeasured << QStringLiteral("program busy, %1: %2").arg(QLatin1String(tray), why);
                        return;
                    }
                    if (theirs <= 0) {
                        unmeasured << QStringLiteral("ffmpeg x11grab at %1 a second did not run").arg(o.fps);
                        return;
                    }
                    std::printf("program busy, %s: %d pictures taken, %.1f a second, %d frames stored (the others "
                                "repeated the one before); ffmpeg x11grab at -framerate %d: %.1f pictures/s passed "
                                "on; ratio %.2f\n",
                                tray, r->pictures, r->picturesPerSecond, r->frames, o.fps, theirs,
                                r->picturesPerSecond / theirs);
                    if (r->picturesPerSecond < 0.95 * theirs)
                        missed << QStringLiteral("program busy, %1: %2 pictures/s < 95 % of ffmpeg's %3")
                                      .arg(QLatin1String(tray))
                                      .arg(r->picturesPerSecond, 0, 'f', 1)
                                      .arg(theirs, 0, 'f', 1);
                });
            }
            terminal.kill();
            terminal.waitForFinished();
        }
    }

    if (!unmeasured.isEmpty()) {
        std::printf("FAILED, not measured: %s\n", qPrintable(unmeasured.join(QStringLiteral("; "))));
        return 1;
    }
    std::printf("goals missed: %s\n", missed.isEmpty() ? "none" : qPrintable(missed.join(QStringLiteral("; "))));
    return missed.isEmpty() ? 0 : 1;
}
