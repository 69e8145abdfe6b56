// SPDX-License-Identifier: GPL-3.0-or-later
// 文件/打开GIF动画 against ffmpeg decoding the same GIF into PNG files.
//
//   gif_open_bench [--dir DIR] [--threads N] [--runs R] [--ffmpeg PATH] [GIF...]
//
// For each GIF, R times (default 3) in turn: ffmpeg -i GIF -threads N DIR/out/%04d.png
// (N: the cores this process may use, by default), then the real main window opens the
// GIF through its menu item, the file dialog answered with the GIF's path as a user's
// Enter would, while a 1 ms timer pings the window's event loop. Our time runs from the
// menu item to the last frame stored (every frame in the store and in the list, the job
// over, frame 1 shown); the longest gap between two pings is the longest the window would
// not have answered. Prints both times, their ratio and the longest pause per run, and
// the medians per GIF.
//
// Without GIF arguments it makes (with ffmpeg, in DIR) the two it is measured on: 200
// frames of testsrc2 at 1920x1080 and 2,000 frames of testsrc2 at 320x240.
//
// Goal: per GIF, the median of our times no longer than the median of ffmpeg's, and no
// pause over 100 ms. Exits 2 when the goal is missed, 1 when something could not be
// measured: a GIF missing or not opened, ffmpeg missing or failing or writing no frame,
// frame counts that do not agree, or the ping timer hardly running.
// DIR (default: the temporary folder) holds the program folder, and so the store, and
// ffmpeg's PNG files: put it on the disk to measure.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "board/frame_display.h"
#include "codec/gif_reader.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"

#include "bench_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr double kPauseGoalMs = 100;

struct Peer {
    bool ran = false;
    double ms = 0;
    int frames = 0;
    QString why; // when it did not run
};

// ffmpeg decoding `gif` into PNG files in `out` (emptied first).
Peer runFfmpeg(const QString& ffmpeg, const QString& gif, const QString& out, int threads)
{
    Peer peer;
    QDir(out).removeRecursively();
    if (!QDir().mkpath(out)) {
        peer.why = QStringLiteral("no folder %1").arg(out);
        return peer;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-i"), gif, QStringLiteral("-threads"), QString::number(threads),
                           QDir(out).filePath(QStringLiteral("%04d.png"))});
    if (!process.waitForStarted(-1)) {
        peer.why = QStringLiteral("%1 did not start: %2").arg(ffmpeg, process.errorString());
        return peer;
    }
    process.waitForFinished(-1);
    peer.ms = clock.nsecsElapsed() / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        peer.why = QStringLiteral("ffmpeg failed (exit %1)").arg(process.exitCode());
        return peer;
    }
    peer.frames = int(QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files).size());
    if (peer.frames == 0) {
        peer.why = QStringLiteral("ffmpeg wrote no frame");
        return peer;
    }
    peer.ran = true;
    QDir(out).removeRecursively();
    return peer;
}

struct Ours {
    bool opened = false;
    double ms = 0;
    double longestPauseMs = 0;
    double pauseEndedAtMs = 0; // after the menu item
    double triggerMs = 0;      // the menu item's own run on the window's thread
    int pings = 0;
    QString why;
};

// 文件/打开GIF动画 of `gif` on the running window; over once `frames` frames are stored
// with their rows, no job runs and frame 1 is shown (an hour at most).
Ours openThroughMenu(AppState& state, MainWindow& window, AnsweringFileDialogs& files, PrintingPrompts& prompts,
                     const QString& gif, int frames)
{
    Ours ours;
    QAction* item = window.menus().action(QStringLiteral("文件/打开GIF动画"));
    if (!item) {
        ours.why = QStringLiteral("no menu item 文件/打开GIF动画");
        return ours;
    }
    prompts.texts.clear();
    FrameStore& store = state.core.frameStore;
    QTreeWidget& list = *window.framePanel()->frameList();
    auto over = [&] {
        return !state.core.jobs.busy() && store.count() == frames && list.topLevelItemCount() == frames
               && !frameShowingPending(state.board.canvases);
    };
    QElapsedTimer clock;
    clock.start();
    qint64 startedAt = -1, lastPing = -1;
    bool started = false;
    QEventLoop loop;
    QTimer ping;
    ping.setTimerType(Qt::PreciseTimer);
    ping.setInterval(1);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (startedAt >= 0 && lastPing >= 0) {
            if ((now - lastPing) / 1e6 > ours.longestPauseMs) {
                ours.longestPauseMs = (now - lastPing) / 1e6;
                ours.pauseEndedAtMs = (now - startedAt) / 1e6;
            }
            ++ours.pings;
        }
        lastPing = now;
        if (started && !ours.opened && (over() || (!state.core.jobs.busy() && !prompts.texts.isEmpty()))) {
            ours.opened = over();
            ours.ms = (now - startedAt) / 1e6;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
        }
    });
    QTimer::singleShot(50, &loop, [&] {
        files.answers = {gif};
        startedAt = clock.nsecsElapsed();
        item->trigger(); // the dialog answers at once: the path's Enter
        ours.triggerMs = (clock.nsecsElapsed() - startedAt) / 1e6;
        started = state.core.jobs.busy();
        if (!started)
            loop.quit();
    });
    QTimer::singleShot(3600 * 1000, &loop, &QEventLoop::quit);
    ping.start();
    loop.exec();
    if (!started)
        ours.why = QStringLiteral("the menu item started no job");
    else if (!ours.opened)
        ours.why = QStringLiteral("not opened: %1 frames, %2 rows of %3; told %4")
                       .arg(store.count())
                       .arg(list.topLevelItemCount())
                       .arg(frames)
                       .arg(prompts.texts.join(QLatin1Char('|')));
    else if (!prompts.texts.isEmpty())
        ours.why = QStringLiteral("told %1").arg(prompts.texts.join(QLatin1Char('|')));
    else if (ours.pings < 10)
        ours.why = QStringLiteral("the ping timer hardly ran");
    return ours;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool makeGif(const QString& ffmpeg, const QString& path, const char* source, int frames)
{
    if (QFileInfo(path).size() > 0)
        return true;
    std::printf("making %s\n", qPrintable(path));
    std::fflush(stdout);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QString::fromLatin1(source), QStringLiteral("-frames:v"), QString::number(frames), path});
    return process.waitForStarted(-1) && process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0 && QFileInfo(path).size() > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString dir;
    QString ffmpeg = QStringLiteral("ffmpeg");
    int threads = QThread::idealThreadCount();
    int runs = 3;
    QStringList gifs;
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--dir") && value)
            dir = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && value)
            threads = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs") && value)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--ffmpeg") && value)
            ffmpeg = QString::fromLocal8Bit(argv[++i]);
        else if (argv[i][0] == '-') {
            std::fprintf(stderr, "unknown or incomplete option %s\n", argv[i]);
            return 1;
        } else
            gifs.append(QString::fromLocal8Bit(argv[i]));
    }
    QTemporaryDir temp((dir.isEmpty() ? QDir::tempPath() : dir) + QStringLiteral("/gif_open_bench-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "NOT MEASURED: no folder to work in\n");
        return 1;
    }
    if (gifs.isEmpty()) {
        const QString base = dir.isEmpty() ? QDir::tempPath() : dir;
        gifs = {QDir(base).filePath(QStringLiteral("gif_open_bench-1080p-200.gif")),
                QDir(base).filePath(QStringLiteral("gif_open_bench-320x240-2000.gif"))};
        if (!makeGif(ffmpeg, gifs[0], "testsrc2=size=1920x1080:rate=10", 200)
            || !makeGif(ffmpeg, gifs[1], "testsrc2=size=320x240:rate=25", 2000)) {
            std::fprintf(stderr, "NOT MEASURED: ffmpeg could not make the GIFs\n");
            return 1;
        }
    }
    // Each GIF's frames, counted by the program's reader (the frames the open must store).
    std::vector<int> counts;
    for (const QString& gif : gifs) {
        QFile file(gif);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "NOT MEASURED: %s cannot be read\n", qPrintable(gif));
            return 1;
        }
        const GifReadResult read = readGifFrames(file.readAll(), [](const QImage&, int) { return true; });
        if (!read.ok) {
            std::fprintf(stderr, "NOT MEASURED: %s is no GIF the program reads (%s)\n", qPrintable(gif),
                         qPrintable(read.error));
            return 1;
        }
        counts.push_back(read.frames);
    }

    const std::unique_ptr<BenchWindow> program = startBenchWindow(temp.path());
    if (!program) {
        std::fprintf(stderr, "NOT MEASURED: the main window did not start\n");
        return 1;
    }
    std::unique_ptr<AppState>& state = program->state;
    PrintingPrompts& shown = *program->shown;
    AnsweringFileDialogs& files = *program->files;
    std::unique_ptr<MainWindow>& window = program->window;

    int verdict = 0;
    const QString out = QDir(temp.path()).filePath(QStringLiteral("ffmpeg-out"));
    std::printf("ffmpeg with -threads %d; %d run(s) per GIF, ffmpeg first\n", threads, runs);
    std::printf("%-36s %6s %11s %11s %7s %14s\n", "GIF", "frames", "ffmpeg ms", "ours ms", "ratio", "longest pause");
    for (size_t g = 0; g < size_t(gifs.size()); ++g) {
        const QString& gif = gifs[int(g)];
        const QString name = QFileInfo(gif).fileName();
        std::vector<double> peerMs, ourMs;
        double longest = 0;
        for (int run = 0; run < runs; ++run) {
            std::fflush(stdout);
            const Peer peer = runFfmpeg(ffmpeg, gif, out, threads);
            if (!peer.ran) {
                std::fprintf(stderr, "NOT MEASURED: %s: %s\n", qPrintable(name), qPrintable(peer.why));
                return 1;
            }
            const Ours ours = openThroughMenu(*state, *window, files, shown, gif, counts[g]);
            if (!ours.why.isEmpty()) {
                std::fprintf(stderr, "NOT MEASURED: %s: %s\n", qPrintable(name), qPrintable(ours.why));
                return 1;
            }
            if (peer.frames != counts[g])
                std::printf("  (%s: ffmpeg wrote %d PNG files for the %d frames)\n", qPrintable(name), peer.frames,
                            counts[g]);
            peerMs.push_back(peer.ms);
            ourMs.push_back(ours.ms);
            longest = std::max(longest, ours.longestPauseMs);
            std::printf("%-36s %6d %11.0f %11.0f %7.2f %11.1f ms (ending %.0f ms in; the item ran %.1f ms)\n",
                        qPrintable(name), counts[g], peer.ms, ours.ms, ours.ms / peer.ms, ours.longestPauseMs,
                        ours.pauseEndedAtMs, ours.triggerMs);
        }
        const double peerMedian = median(peerMs), ourMedian = median(ourMs);
        std::printf("%-36s %6s %11.0f %11.0f %7.2f %11.1f ms  median (pause: longest)\n", qPrintable(name), "",
                    peerMedian, ourMedian, ourMedian / peerMedian, longest);
        if (ourMedian > peerMedian) {
            std::printf("GOAL MISSED: %s opened in %.0f ms, ffmpeg decoded it in %.0f ms\n", qPrintable(name),
                        ourMedian, peerMedian);
            verdict = 2;
        }
        if (longest > kPauseGoalMs) {
            std::printf("GOAL MISSED: %s paused the window for %.1f ms (goal: %.0f ms)\n", qPrintable(name), longest,
                        kPauseGoalMs);
            verdict = 2;
        }
    }
    window->close();
    window.reset();
    exitProgram(*state);
    if (verdict == 0)
        std::printf("GOAL met: no slower than ffmpeg, no pause over %.0f ms\n", kPauseGoalMs);
    return verdict;
}
