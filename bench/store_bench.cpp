// SPDX-License-Identifier: GPL-3.0-or-later
// Frame store and picture conversion figures.
//
//   store_bench [--size-mb N] [--frame-kb K] [--dir DIR] [--convert-runs R] [--big-mb M]
//
// 1. Appends frames of K KiB until the store holds N MiB, and compares the rate with a
//    plain sequential write() of the same bytes to another file (the reference), and
//    says how much of the time the frames' digests take.
// 2. Replaces frame 1 (the first block) with a picture 64 KiB longer, then with one 64 KiB
//    shorter, and deletes it: no other frame's bytes move; prints the time and the
//    process's peak memory, which must stay far below the store's size.
// 3. Goal: 5,000 scattered frames of a 40 MB store (10,000 frames of 4 KB) deleted by the
//    删除帧 command in under 0.2 s; reference: one plain copy of the store's bytes (what a
//    delete that moved every surviving byte once would cost at least).
// 4. Goal: the first frame of an M MiB store (default 3 GiB, 1920x1080 BMP frames) deleted
//    by 删除帧, and then the store emptied by 全部删除, with no pause of the event loop
//    over 200 ms (a 2 ms timer measures the pauses, the space going back on the store's worker
//    included); reference: moving the bytes after one frame, as a delete did before.
//    Exits 1, loudly, when a goal could not be measured, 2 when one was missed.
// 5. convertPictureFormat on a 1920x1080 BMP to each format: median ms per frame.
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_commands.h"
#include "core/frame_list_view.h"
#include "core/frame_store.h"
#include "core/picture_convert.h"
#include "platform/digest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <random>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double peakRssMb()
{
    rusage usage{};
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

// The frame panel's rows, as plain numbers.
class BenchRows final : public FrameListView {
public:
    struct Row {
        QString number, delay, mark;
    };
    std::vector<Row> rows;
    std::vector<int> selected;

    int rowCount() const override { return int(rows.size()); }
    int currentRow() const override { return -1; }
    std::vector<int> selectedRows() const override { return selected; }
    void setCurrentRow(int) override {}
    void appendRow(const QString& number) override { rows.push_back(Row{number, {}, {}}); }
    void setRow(int row, const QString& number, const QString& delay, const QString& mark) override
    {
        rows[size_t(row)] = Row{number, delay, mark};
    }
    QString delayCell(int row) const override { return rows[size_t(row)].delay; }
    void setDelayCell(int row, const QString& text) override { rows[size_t(row)].delay = text; }
    void removeRow(int row) override { rows.erase(rows.begin() + row); }
    void removeRows(std::vector<int> doomed) override
    {
        std::vector<bool> gone(rows.size(), false);
        for (const int r : doomed)
            gone[size_t(r)] = true;
        size_t kept = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (!gone[i])
                rows[kept++] = rows[i];
        rows.resize(kept);
    }
    void removeLastRow() override { rows.pop_back(); }
    void removeAllRows() override { rows.clear(); }
    void setStatusText(const QString&) override {}
    QByteArray boardPicture() override { return {}; }
    void showFramePicture(int) override {}
    void clearBoardPicture() override {}
};

class YesPrompts final : public Prompts {
public:
    void message(const QString&, const QString&, PromptIcon) override {}
    bool askYesNo(const QString&, const QString&, PromptIcon) override { return true; }
    PromptAnswer askYesNoCancel(const QString&, const QString&, PromptIcon) override { return PromptAnswer::Yes; }
    std::optional<QString> askText(const QString&, const QString&, const QString& initial) override { return initial; }
};

void fillRows(FrameStore& store, BenchRows& rows)
{
    rows.rows.clear();
    for (int i = 1; i <= store.count(); ++i)
        rows.appendRow(QString::number(i));
}

// Runs `command` from the event loop while a 2 ms timer ticks, until the store has given
// its space back and 300 ms more have passed. The longest gap between ticks is the longest
// the window would not have answered.
struct PauseFigures {
    double commandMs = 0;
    double longestPauseMs = 0;
    double untilSpaceBackMs = 0;
    int ticks = 0;
};
PauseFigures measurePauses(FrameStore& store, const std::function<void()>& command)
{
    PauseFigures f;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        f.longestPauseMs = std::max(f.longestPauseMs, (now - lastTick) / 1e6);
        lastTick = now;
        ++f.ticks;
    });
    bool done = false;
    qint64 spaceBackAt = -1;
    QTimer::singleShot(20, [&] {
        QElapsedTimer c;
        c.start();
        command();
        f.commandMs = c.nsecsElapsed() / 1e6;
    });
    clock.start();
    ticker.start();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = clock.nsecsElapsed();
        if (f.commandMs > 0 && spaceBackAt < 0 && !store.reclaimPending())
            spaceBackAt = now;
        done = spaceBackAt >= 0 && now - spaceBackAt > 300'000'000;
        if (now > qint64(600) * 1'000'000'000)
            break;
    }
    f.untilSpaceBackMs = spaceBackAt < 0 ? -1 : spaceBackAt / 1e6 - 20;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qint64 sizeMb = 1024, frameKb = 1024, bigMb = 3072;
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
        else if (!std::strcmp(argv[i], "--big-mb"))
            bigMb = std::atoll(argv[i + 1]);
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
        {"replace frame 1 (+64 KiB)",
         [&] { return store.replaceFramePicture(1, frameBytes(frameSize + 65536, 99), 0); }},
        {"replace frame 1 (-64 KiB)",
         [&] { return store.replaceFramePicture(1, frameBytes(frameSize - 65536, 98), 0); }},
        {"delete frame 1", [&] { return store.deleteFrame(1) == 1; }},
    };
    for (Step& step : steps) {
        timer.restart();
        if (!step.run()) {
            std::fprintf(stderr, "%s failed: %s\n", step.name, qPrintable(store.errorText()));
            return 1;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("%-26s %8.1f ms   peak RSS %.1f MB (store %.0f MiB)\n", step.name, seconds * 1000, peakRssMb(),
                    storeMb);
    }
    store.closeAndDelete();

    int verdict = 0;
    const auto goal = [&verdict](bool met, const char* what) {
        std::printf("GOAL %s: %s\n", met ? "met" : "MISSED", what);
        if (!met && verdict == 0)
            verdict = 2;
    };
    const auto notMeasured = [](const char* why) {
        std::fprintf(stderr, "NOT MEASURED: %s\n", why);
        return 1;
    };

    // 3. 5,000 scattered frames of a 40 MB store.
    {
        CoreState core;
        core.prompts = std::make_unique<YesPrompts>();
        FrameStore& small = core.frameStore;
        if (!small.create(temp.path()))
            return notMeasured("no store for the scattered delete");
        small.setReclaimInBackground(true);
        const QByteArray four = frameBytes(4096, 7);
        for (int i = 0; i < 10000; ++i) {
            QByteArray p = four;
            p[0] = char(i); // distinct digests, as a recording's frames mostly are
            p[1] = char(i >> 8);
            if (!small.addFrame(p, 0, false, 100))
                return notMeasured("the 40 MB store could not be written");
        }
        const qint64 bytes = *small.fileLength();
        BenchRows rows;
        fillRows(small, rows);
        std::vector<int> all(10000);
        for (int i = 0; i < 10000; ++i)
            all[size_t(i)] = i;
        std::shuffle(all.begin(), all.end(), std::mt19937(12345));
        rows.selected.assign(all.begin(), all.begin() + 5000);
        timer.restart();
        deleteSelectedFrames(core, core, rows);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (small.count() != 5000 || rows.rowCount() != 5000)
            return notMeasured("the scattered delete did not delete 5,000 frames");
        timer.restart();
        small.reclaimSpace();
        const double reclaimMs = timer.nsecsElapsed() / 1e6;

        // Reference: one plain pass over the store's bytes (read and written once).
        const QByteArray refPath = QFile::encodeName(temp.filePath(QStringLiteral("copy")));
        const int in = ::open(QFile::encodeName(small.path()).constData(), O_RDONLY);
        const int out = ::open(refPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char> buffer(1 << 20);
        timer.restart();
        qint64 copied = 0;
        for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0; copied += got)
            if (::write(out, buffer.data(), size_t(got)) != got)
                return notMeasured("the reference copy failed");
        const double copyMs = timer.nsecsElapsed() / 1e6;
        ::close(in);
        ::close(out);
        QFile::remove(QFile::decodeName(refPath));
        std::printf(
            "delete 5000 scattered of 10000 frames (%.1f MB): %7.1f ms  (space given back afterwards: %.1f ms)  "
            "reference one-pass copy of %.1f MB: %.1f ms  ratio ours/reference %.2f\n",
            bytes / 1e6, ms, reclaimMs, copied / 1e6, copyMs, ms / copyMs);
        goal(ms < 200, "5,000 scattered frames of a 40 MB store deleted in < 0.2 s");
        small.closeAndDelete();
    }

    // 4. The first frame of a large store, then the whole store.
    {
        CoreState core;
        core.prompts = std::make_unique<YesPrompts>();
        FrameStore& big = core.frameStore;
        if (!big.create(temp.path()))
            return notMeasured("no store for the large delete");
        big.setReclaimInBackground(true);
        const QByteArray hd = encodeBmp(testImage());
        const qint64 target = bigMb << 20;
        timer.restart();
        for (int i = 0; *big.fileLength() < target; ++i) {
            QByteArray p = hd;
            p[100] = char(i);
            if (!big.addFrame(p, 0, false, 100))
                return notMeasured("the large store could not be written (disk full?)");
        }
        {
            const int fd = ::open(QFile::encodeName(big.path()).constData(), O_RDONLY);
            ::fsync(fd); // on the disk, as a long recording's frames are
            ::close(fd);
        }
        const qint64 bigBytes = *big.fileLength();
        std::printf("large store: %d frames of %lld bytes, %.0f MiB, written in %.1f s\n", big.count(),
                    (long long)hd.size(), bigBytes / 1048576.0, timer.nsecsElapsed() / 1e9);
        BenchRows rows;
        fillRows(big, rows);
        rows.selected = {0};
        const int before = big.count();
        const PauseFigures first = measurePauses(big, [&] { deleteSelectedFrames(core, core, rows); });
        if (big.count() != before - 1 || first.ticks < 20 || first.untilSpaceBackMs < 0) {
            std::fprintf(stderr, "frames %d of %d, %d ticks, space back after %.1f ms\n", big.count(), before,
                         first.ticks, first.untilSpaceBackMs);
            return notMeasured("the first frame's delete was not measured (no delete, or the timer did not run)");
        }
        std::printf("delete frame 1 of %.0f MiB: command %.1f ms, longest pause %.1f ms over %d ticks, "
                    "space back after %.1f ms\n",
                    bigBytes / 1048576.0, first.commandMs, first.longestPauseMs, first.ticks, first.untilSpaceBackMs);
        goal(first.longestPauseMs < 200, QByteArray("the first frame of a " + QByteArray::number(bigBytes >> 20)
                                                    + " MiB store deleted with no pause over 200 ms (goal: 3 GB)")
                                             .constData());

        // Reference: what deleting a frame cost when the bytes after it moved (frame 2's
        // block, now the first, moved out of the way of the rest).
        {
            ByteFile raw;
            if (!raw.open(big.path(), ByteFile::OpenMode::OpenOrCreate))
                return notMeasured("the reference could not open the store");
            const FrameRecord& r = big.frame(1);
            timer.restart();
            if (!raw.deleteRange(r.offset, r.length + kFrameSeparatorSize))
                return notMeasured("the reference move failed");
            const double moveMs = timer.nsecsElapsed() / 1e6;
            std::printf(
                "reference: moving the %.0f MiB after one frame: %.1f ms, one pause (ratio ours/reference %.4f)\n",
                (bigBytes - r.offset) / 1048576.0, moveMs, first.longestPauseMs / moveMs);
            // The moved bytes go to the disk before the next figure, as a store's do.
            const int fd = ::open(QFile::encodeName(big.path()).constData(), O_RDONLY);
            ::fsync(fd);
            ::close(fd);
        }

        fillRows(big, rows);
        const PauseFigures clear = measurePauses(big, [&] { deleteAllFrames(core, core, rows); });
        if (big.count() != 0 || clear.ticks < 20 || clear.untilSpaceBackMs < 0)
            return notMeasured("全部删除 was not measured");
        std::printf(
            "全部删除 of %.0f MiB: command %.1f ms, longest pause %.1f ms over %d ticks, space back after %.1f ms\n",
            bigBytes / 1048576.0, clear.commandMs, clear.longestPauseMs, clear.ticks, clear.untilSpaceBackMs);
        goal(clear.longestPauseMs < 200, "a large store emptied with no pause over 200 ms");
        big.closeAndDelete();
    }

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
    return verdict;
}
