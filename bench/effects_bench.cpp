// SPDX-License-Identifier: GPL-3.0-or-later
// Typing effect figures: a text typed over a 1920x1080 board, one new frame per
// character, made and stored in the frame store.
//
//   effects_bench [--chars N] [--dir DIR]
//
// Prints frames made and stored per second, against the reference of plain sequential
// write() calls of BMP files of the same size (the disk alone), and the process's peak
// memory after a quarter and after all of the frames, which must stay flat.
#include "board/board_state.h"
#include "core/core_state.h"
#include "effects/effects_host.h"
#include "effects/typing_effect.h"
#include "no_rows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

class SilentPrompts final : public Prompts {
public:
    void message(const QString&, const QString&, PromptIcon) override {}
    bool askYesNo(const QString&, const QString&, PromptIcon) override { return false; }
    PromptAnswer askYesNoCancel(const QString&, const QString&, PromptIcon) override { return PromptAnswer::Cancel; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
};

class BenchHost final : public EffectsHost {
public:
    CoreState coreState;
    BoardState boardState;
    NoRows rows;
    BenchHost() { setParts({&coreState, &coreState, &boardState.canvases, &boardState.document, &rows, nullptr}); }
    QString delayBoxText() const override { return QStringLiteral("100"); }
    bool recordingOrPlaying() const override { return false; }
    FrameStore::ErrorReporter storeErrorReporter() override { return {}; }
    void showSelectedFrameDelay() override {}
};

// A run goes as a job: the frames reach the store from the event loop.
void waitForRun(BenchHost& host)
{
    while (host.coreState.jobs.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Lines of 60 letters and digits.
QString sampleText(int chars)
{
    QString text;
    for (int i = 0; i < chars; ++i) {
        if (i > 0 && i % 60 == 0)
            text += QLatin1Char('\n');
        text += QChar(u'a' + (i * 7) % 26);
    }
    return text;
}

double typingRun(const QString& dir, int chars, double& quarterRss)
{
    BenchHost host;
    host.coreState.prompts = std::make_unique<SilentPrompts>();
    host.coreState.frameStore.create(dir);
    host.boardState.canvases.mainBoard.resize(1920, 1080);
    host.boardState.document.placementPoint = QPoint(40, 40);
    TypingRequest r;
    r.speedMs = QStringLiteral("100");
    r.letterSpacing = QStringLiteral("1");
    r.lineSpacing = QStringLiteral("4");
    r.fontSize = QStringLiteral("14");
    r.fontName = QStringLiteral("宋体");
    r.placement = QStringLiteral("帧列表后");
    QElapsedTimer clock;
    clock.start();
    r.text = sampleText(chars / 4);
    addTypingEffect(host, r);
    waitForRun(host);
    quarterRss = peakRssMb();
    r.text = sampleText(chars - chars / 4);
    addTypingEffect(host, r);
    waitForRun(host);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("typing: %d frames stored, store %.0f MB\n", host.coreState.frameStore.count(),
                double(host.coreState.frameStore.fileLength().value_or(0)) / 1e6);
    host.coreState.frameStore.closeAndDelete();
    return chars / seconds;
}

double referenceRun(const QString& dir, int frames)
{
    const QByteArray bmp(54 + 1920 * 3 * 1080, 'x');
    const QByteArray path = QDir(dir).filePath(QStringLiteral("reference.bin")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames && fd >= 0; ++i)
        if (::write(fd, bmp.constData(), size_t(bmp.size())) != bmp.size())
            break;
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (fd >= 0)
        ::close(fd);
    ::unlink(path.constData());
    return frames / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int chars = 1000;
    QString dir;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--chars"))
            chars = std::max(4, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
    }
    QTemporaryDir temp(dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/effects_bench")
                                     : dir + QStringLiteral("/effects_bench"));
    const double startRss = peakRssMb();
    double quarterRss = 0;
    const double typing = typingRun(temp.path(), chars, quarterRss);
    const double endRss = peakRssMb();
    const double reference = referenceRun(temp.path(), chars);
    std::printf("typing %d characters on 1920x1080: %.1f frames/s (goal >= 30)\n", chars, typing);
    std::printf("reference write() of the same BMP sizes: %.1f frames/s; ratio %.2f\n", reference, typing / reference);
    std::printf("peak memory: %.0f MB at start, %.0f MB after %d frames, %.0f MB after %d frames\n", startRss,
                quarterRss, chars / 4, endRss, chars);
    return 0;
}
