// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window stops answering while long work runs.
//
//   job_pauses [--only NAME[,NAME...]] [--dir DIR] [--frames N] [--store-mb M] [--rows R]
//
// Runs each case on the real main window (offscreen unless QT_QPA_PLATFORM says otherwise)
// while a 1 ms timer pings the window's event loop: the longest gap between two pings is the
// longest the window would not have answered. Prints per case how long its start took (a
// job's hand-over, or the whole of a command that runs on the window's thread), how long it
// ran until over, the longest pause and the number of pings. Goal: no pause over 100 ms.
// Exits 1 when a case could not be measured (its input could not be made, its work did not
// start or end, its result is wrong, or the timer hardly ran), 2 when a pause was over 100 ms.
//
// The cases (the table kCases below; a job kind is one more row: its name, what it runs, how
// its input is made, how it starts, when it is over and how its result is checked):
//   crop    剪裁所有帧 over N (default 200) 1920x1080 JPEG frames of varied content, cut to 1280x720
//   delete  删除帧 of every other frame and the last tenth of an M MiB store (default 3072) of
//           1920x1080 BMP frames, until the store's worker has given the space back; the
//           command itself shows the next frame (read from the store, perhaps from the disk)
//   clear   全部删除 of that store, filled to M MiB again, until the space is back
//   delays  延迟框 typed with R (default 100,000) rows selected in the frame panel
//   save    the baseline: a job through core.jobs itself, reading N 1920x1080 JPEG frames on its
//           worker and writing them to a file
// DIR (default: the temporary folder) holds the program folder, and so the store: put it on
// the disk to measure.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "board/frame_crop.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_commands.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"

#include "bench_prompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kGoalMs = 100;

struct Bench {
    AppState& state;
    MainWindow& window;
    PrintingPrompts& prompts;
    QString dir; // for the files a case writes
    int frames = 200;
    qint64 storeMb = 3072;
    int rows = 100000;
    // What a case keeps between its steps.
    int expectedCount = 0;
    qint64 diskBefore = 0;
    qint64 bytesFreed = 0;
    std::optional<JobResult> result;

    CoreGlobals& core() { return state.core; }
    FrameStore& store() { return state.core.frameStore; }
    FrameListView& view() { return window.frameView(); }
    QTreeWidget& list() { return *window.framePanel()->frameList(); }
};

struct Case {
    const char* name;
    const char* runs;                       // what it runs, as printed
    std::function<QString(Bench&)> prepare; // empty when the input is ready, else why not
    std::function<bool(Bench&)> start;      // from the event loop; false when nothing started
    std::function<bool(Bench&)> over;       // asked from the event loop until true
    std::function<QString(Bench&)> check;   // empty when the result is right, else what is wrong
};

qint64 diskBytes(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Frame i of a clip whose look changes every 50 frames, so that no single kind of picture
// decides the figures.
QImage makeFrame(int i)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(quint32(i * 7919 + 1));
    switch ((i / 50) % 3) {
    case 0:
        for (int y = 0; y < 1080; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < 1920; ++x)
                line[x] = qRgb((x + i) & 255, (y * 2) & 255, (x + y + 3 * i) & 255);
        }
        break;
    case 1:
        image.fill(qRgb(40, 90, 160));
        for (int n = 0; n < 200000; ++n)
            image.setPixel(int(random.bounded(1920)), int(random.bounded(1080)), random.generate() | 0xFF000000u);
        break;
    default: {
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

// No frames, no rows, every byte given back.
void emptyStore(Bench& b)
{
    b.store().clearFrameStore();
    b.view().removeAllRows();
    b.store().reclaimSpace();
}

QString jpegFrames(Bench& b, int count)
{
    static std::vector<QByteArray> made;
    while (int(made.size()) < count)
        made.push_back(encodeJpeg(makeFrame(int(made.size()))));
    emptyStore(b);
    for (int i = 0; i < count; ++i)
        if (!b.store().addFrame(made[size_t(i)], 0, false, 100))
            return QStringLiteral("frame %1 could not be stored").arg(i + 1);
    refreshFrameMarks(b.store(), b.view(), true);
    return {};
}

// BMP frames added until the store holds `megabytes` MiB, on the disk as a long recording's are.
QString bmpStore(Bench& b, qint64 megabytes)
{
    const QByteArray hd = encodeBmp(makeFrame(0));
    for (int i = b.store().count(); *b.store().fileLength() < (megabytes << 20); ++i) {
        QByteArray p = hd;
        p[100] = char(i);
        p[101] = char(i >> 8);
        if (!b.store().addFrame(p, 0, false, 100))
            return QStringLiteral("the store could not be written (disk full?)");
    }
    syncFile(b.store().path());
    refreshFrameMarks(b.store(), b.view(), true);
    return {};
}

const Rect kCropBand{200, 150, 1480, 870};

const Case kCases[] = {
    {"crop", "剪裁所有帧 over 1920x1080 JPEG frames", [](Bench& b) { return jpegFrames(b, b.frames); },
     [](Bench& b) {
         b.result.reset();
         b.core().frameFormat = PictureFormat::jpeg;
         return startFrameCrop(b.core(), b.core(), b.state.board.document, kCropBand, 0xFFFFFF);
     },
     [](Bench& b) { return !b.core().jobs.busy(); },
     [](Bench& b) -> QString {
         if (b.prompts.messages > 0)
             return QStringLiteral("a message was shown");
         if (b.store().count() != b.frames || b.list().topLevelItemCount() != b.frames)
             return QStringLiteral("frames or rows went missing");
         for (const int n : {1, b.frames})
             if (pictureSize(b.store().readFramePicture(n).value_or(QByteArray())) != QSize(1280, 720))
                 return QStringLiteral("frame %1 was not cut").arg(n);
         return {};
     }},
    {"delete", "删除帧 of half the frames of a large store, the space given back",
     [](Bench& b) {
         emptyStore(b);
         if (const QString why = bmpStore(b, b.storeMb); !why.isEmpty())
             return why;
         const int count = b.store().count();
         b.list().clearSelection();
         int doomed = 0;
         b.bytesFreed = 0;
         for (int r = 0; r < count; ++r)
             if (r % 2 == 0 || r >= count - count / 10) {
                 b.list().topLevelItem(r)->setSelected(true);
                 b.bytesFreed += b.store().frame(r + 1).length;
                 ++doomed;
             }
         b.expectedCount = count - doomed;
         b.diskBefore = diskBytes(b.store().path());
         return QString();
     },
     [](Bench& b) {
         deleteSelectedFrames(b.core(), b.core(), b.view());
         return true;
     },
     [](Bench& b) { return !b.store().reclaimPending(); },
     [](Bench& b) -> QString {
         if (b.store().count() != b.expectedCount || b.list().topLevelItemCount() != b.expectedCount)
             return QStringLiteral("%1 frames left, %2 expected").arg(b.store().count()).arg(b.expectedCount);
         if (diskBytes(b.store().path()) > b.diskBefore - b.bytesFreed / 2)
             return QStringLiteral("the space was not given back");
         return {};
     }},
    {"clear", "全部删除 of a large store, the space given back",
     [](Bench& b) {
         const QString why = bmpStore(b, b.storeMb);
         b.diskBefore = diskBytes(b.store().path());
         return why;
     },
     [](Bench& b) {
         deleteAllFrames(b.core(), b.core(), b.view());
         return true;
     },
     [](Bench& b) { return !b.store().reclaimPending(); },
     [](Bench& b) -> QString {
         if (b.store().count() != 0 || b.list().topLevelItemCount() != 0)
             return QStringLiteral("frames are left");
         if (b.store().fileLength() != 0 || diskBytes(b.store().path()) > (qint64(1) << 20))
             return QStringLiteral("the space was not given back");
         return {};
     }},
    {"delays", "延迟框 typed with every row selected",
     [](Bench& b) {
         emptyStore(b);
         for (int i = 0; i < b.rows; ++i)
             if (!b.store().addFrame(QByteArray(), 0, false, 100))
                 return QStringLiteral("the frames could not be stored");
         refreshFrameMarks(b.store(), b.view(), true);
         b.list().selectAll();
         return QString();
     },
     [](Bench& b) {
         // As typed: the box tells the panel, which sets the selected rows' delays.
         QLineEdit* box = b.window.framePanel()->delayBox();
         box->setText(QStringLiteral("5"));
         emit box->textEdited(box->text());
         return true;
     },
     [](Bench&) { return true; },
     [](Bench& b) -> QString {
         for (const int n : {1, b.rows / 2, b.rows})
             if (b.store().frame(n).delayMs != 5 || b.list().topLevelItem(n - 1)->text(1) != QStringLiteral("5"))
                 return QStringLiteral("frame %1 did not get the delay").arg(n);
         return {};
     }},
    {"save", "a job through core.jobs: frames read on its worker, written to a file",
     [](Bench& b) { return jpegFrames(b, b.frames); },
     [](Bench& b) {
         b.result.reset();
         const QString path = QDir(b.dir).filePath(QStringLiteral("frames.bin"));
         FrameStore& store = b.store();
         JobSpec spec;
         spec.what = QStringLiteral("保存动画");
         spec.maximum = store.count();
         spec.work = [&store, path](JobContext& job) {
             QSaveFile out(path);
             if (!out.open(QIODevice::WriteOnly))
                 return JobResult::failed(out.errorString());
             for (int n = 1; n <= store.count(); ++n) {
                 if (job.stopRequested())
                     return JobResult::stopped();
                 const std::optional<QByteArray> bytes = store.readFramePicture(n);
                 if (!bytes || out.write(*bytes) != bytes->size())
                     return JobResult::failed(QStringLiteral("frame %1").arg(n));
                 job.advance();
             }
             return out.commit() ? JobResult::done() : JobResult::failed(out.errorString());
         };
         spec.finished = [&b](const JobResult& r) { b.result = r; };
         return b.core().jobs.start(std::move(spec));
     },
     [](Bench& b) { return !b.core().jobs.busy(); },
     [](Bench& b) -> QString {
         if (!b.result || !b.result->ok())
             return QStringLiteral("the job did not end well: %1").arg(b.result ? b.result->reason : QString());
         qint64 total = 0;
         for (int n = 1; n <= b.store().count(); ++n)
             total += b.store().frame(n).length;
         if (QFileInfo(QDir(b.dir).filePath(QStringLiteral("frames.bin"))).size() != total)
             return QStringLiteral("the file is not the frames");
         return {};
     }},
};

struct Figures {
    bool started = false;
    bool over = false;
    double startMs = 0; // the start alone: a job's hand-over, or the whole of a command
    double ranMs = 0;
    double longestPauseMs = 0;
    int pings = 0;
};

// Runs the case from the event loop with a 1 ms timer pinging it, until it is over and
// 100 ms more have passed (an hour at most).
Figures measure(Bench& b, const Case& c)
{
    Figures f;
    QElapsedTimer clock;
    clock.start();
    qint64 lastPing = -1;
    qint64 startedAt = -1;
    qint64 overAt = -1;
    QEventLoop loop;
    QTimer ping;
    ping.setTimerType(Qt::PreciseTimer);
    ping.setInterval(1);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (startedAt >= 0 && lastPing >= 0) {
            f.longestPauseMs = std::max(f.longestPauseMs, (now - lastPing) / 1e6);
            ++f.pings;
        }
        lastPing = now;
        if (f.started && overAt < 0 && c.over(b)) {
            overAt = now;
            f.over = true;
            f.ranMs = (overAt - startedAt) / 1e6;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
        }
    });
    QTimer::singleShot(50, &loop, [&] {
        startedAt = clock.nsecsElapsed();
        f.started = c.start(b);
        f.startMs = (clock.nsecsElapsed() - startedAt) / 1e6;
        if (!f.started)
            loop.quit();
    });
    QTimer::singleShot(3600 * 1000, &loop, &QEventLoop::quit);
    ping.start();
    loop.exec();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList only;
    QString dir;
    int frames = 200, rows = 100000;
    qint64 storeMb = 3072;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--only"))
            only = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','));
        else if (!std::strcmp(argv[i], "--dir"))
            dir = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--frames"))
            frames = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--store-mb"))
            storeMb = std::max<qint64>(16, std::atoll(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rows"))
            rows = std::max(1, std::atoi(argv[i + 1]));
    }
    for (const QString& name : only)
        if (std::none_of(std::begin(kCases), std::end(kCases), [&](const Case& c) { return name == c.name; })) {
            std::fprintf(stderr, "no case %s\n", qPrintable(name));
            return 1;
        }
    QTemporaryDir temp((dir.isEmpty() ? QDir::tempPath() : dir) + QStringLiteral("/job_pauses-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "NOT MEASURED: no folder to work in\n");
        return 1;
    }

    std::unique_ptr<AppState> state = initProgram();
    auto prompts = std::make_unique<PrintingPrompts>();
    PrintingPrompts& shown = *prompts;
    state->core.prompts = std::move(prompts);
    auto window = std::make_unique<MainWindow>(*state, temp.path());
    if (!window->ready() || !window->framePanel()) {
        std::fprintf(stderr, "NOT MEASURED: the main window did not start\n");
        return 1;
    }
    window->show();
    Bench bench{*state, *window, shown, temp.path(), frames, storeMb, rows, 0, 0, 0, std::nullopt};

    int verdict = 0;
    std::printf("%-7s %9s %8s %14s %6s  %s\n", "case", "start ms", "ran ms", "longest pause", "pings", "what");
    for (const Case& c : kCases) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(c.name)))
            continue;
        std::fflush(stdout);
        shown.messages = 0;
        if (const QString why = c.prepare(bench); !why.isEmpty()) {
            std::fprintf(stderr, "NOT MEASURED: %s: %s\n", c.name, qPrintable(why));
            verdict = 1;
            continue;
        }
        const Figures f = measure(bench, c);
        const QString wrong = !f.started ? QStringLiteral("it did not start")
                              : !f.over  ? QStringLiteral("it did not end")
                                         : c.check(bench);
        std::printf("%-7s %9.1f %8.1f %11.1f ms %6d  %s\n", c.name, f.startMs, f.ranMs, f.longestPauseMs, f.pings,
                    c.runs);
        if (!wrong.isEmpty() || f.pings < 10) {
            std::fprintf(stderr, "NOT MEASURED: %s: %s\n", c.name,
                         qPrintable(wrong.isEmpty() ? QStringLiteral("the timer hardly ran") : wrong));
            verdict = 1;
        } else if (f.longestPauseMs > kGoalMs) {
            std::printf("GOAL MISSED: %s paused the window for %.1f ms (goal: %.0f ms)\n", c.name, f.longestPauseMs,
                        kGoalMs);
            if (verdict == 0)
                verdict = 2;
        }
    }
    window->close();
    window.reset();
    exitProgram(*state);
    if (verdict == 0)
        std::printf("GOAL met: no pause over %.0f ms\n", kGoalMs);
    return verdict;
}
