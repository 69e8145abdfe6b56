// SPDX-License-Identifier: GPL-3.0-or-later
// Animated GIF figures: our writer against ffmpeg's two-pass palette and gifski on the same frames.
//
//   gif_bench [options] -o OUT.gif FRAME.png…        one clip
//   gif_bench [options] --corpus DIR -o OUTDIR       every clip folder of DIR (bench/gif_corpus.sh)
//
// Options: --delay MS, --no-dither, --interlace, --loop N, --no-compare, --peer ffmpeg|gifski
// (repeatable; default ffmpeg), --gifski PATH, --check-threads.
//
// The frames go into a frame store and out through writeGifAnimation, as 保存动画
// writes them (the GIF is the first frame's size; --loop N: 0 forever, -1 once).
// ffmpeg makes its GIF with palettegen=stats_mode=full and paletteuse=dither=
// floyd_steinberg (or none); gifski at its default quality, at full size. Every
// GIF is decoded by ffmpeg, an independent reader, and compared with the source
// frames. Printed per clip and writer: bytes, mean PSNR, mean SSIM (luma), the
// worst frame's PSNR and how far it lies below the first frame's, wall time; how
// far each frame coded alone (a palette of its own, nothing kept) falls below the
// first, and how far ours falls beyond that; then ours against each peer. With
// --interlace, ffmpeg's GIF (ffmpeg does not interlace) is written again
// interlaced by giflib and compared in its place; gifski's, which does not
// interlace either, is compared as it is. --check-threads also writes the
// clip on one thread and says whether the bytes are the same. At the end, the
// goals missed: against ffmpeg, size and PSNR, and time; against gifski, time, and
// by kind of clip (most frames of more than 256 colours: <= 0.95x its size at no
// lower PSNR; ours lossless and gifski lossy: smaller; few colours and gifski
// lossy: smaller); and how far frames fall below the first beyond the content. In corpus mode the
// stills of DIR/stills are each written as a single-frame GIF (as 录制格式 gif does
// per tick) and timed. Every other folder of DIR is a clip of PNG frames, shown for the
// milliseconds in its "delay" file or, without one, --delay (100 by default); a clip,
// delay file or still that cannot be read, or a corpus without clips, fails the run.
//
// gifski is looked for in --gifski, then on the PATH, then in DIR/.tools, where
// gif_corpus.sh installs it from npm.
#include "codec/gif_writer.h"
#include "codec/picture.h"
#include "core/frame_store.h"
#include "export/gif_export.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_set>
#include <optional>
#include <vector>

namespace {

struct Options {
    int delayMs = 100;
    bool dither = true;
    bool interlace = false;
    int loop = 0;
    bool compare = true;
    bool checkThreads = false;
    QStringList peers;
    QString gifski;
    QString corpus;
    QString out;
    QStringList frames;
};

int usage()
{
    std::fprintf(stderr, "usage: gif_bench [--delay MS] [--no-dither] [--interlace] [--loop N] [--no-compare] "
                         "[--peer ffmpeg|gifski]... [--gifski PATH] [--check-threads] "
                         "(-o OUT.gif FRAME.png... | --corpus DIR -o OUTDIR)\n");
    return 2;
}

std::optional<Options> parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--delay" && hasValue) {
            bool ok = false;
            o.delayMs = args[++i].toInt(&ok);
            if (!ok)
                return std::nullopt;
        } else if (a == "--no-dither")
            o.dither = false;
        else if (a == "--interlace")
            o.interlace = true;
        else if (a == "--loop" && hasValue)
            o.loop = args[++i].toInt();
        else if (a == "--no-compare")
            o.compare = false;
        else if (a == "--check-threads")
            o.checkThreads = true;
        else if (a == "--peer" && hasValue && (args[i + 1] == "ffmpeg" || args[i + 1] == "gifski"))
            o.peers << args[++i];
        else if (a == "--gifski" && hasValue)
            o.gifski = args[++i];
        else if (a == "--corpus" && hasValue)
            o.corpus = args[++i];
        else if (a == "-o" && hasValue)
            o.out = args[++i];
        else if (a.startsWith("-"))
            return std::nullopt;
        else
            o.frames << a;
    }
    if (o.peers.isEmpty())
        o.peers << "ffmpeg";
    o.peers.removeDuplicates();
    if (o.out.isEmpty() || (o.frames.isEmpty() == o.corpus.isEmpty()) || o.delayMs < 0)
        return std::nullopt;
    return o;
}

bool run(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    if (!output)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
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

bool ffmpeg(const QStringList& args, QByteArray* output = nullptr)
{
    return run(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args, output);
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

double psnrOf(double mse)
{
    return mse == 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Mean SSIM of the luma of two RGB888 frames over 8×8 windows, 4 pixels apart.
double ssim(const uchar* a, const uchar* b, QSize size)
{
    const int w = size.width(), h = size.height();
    std::vector<float> ya(size_t(w) * h), yb(size_t(w) * h);
    for (size_t i = 0; i < ya.size(); ++i) {
        ya[i] = 0.299f * a[3 * i] + 0.587f * a[3 * i + 1] + 0.114f * a[3 * i + 2];
        yb[i] = 0.299f * b[3 * i] + 0.587f * b[3 * i + 1] + 0.114f * b[3 * i + 2];
    }
    constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    int windows = 0;
    for (int y0 = 0; y0 + 8 <= h; y0 += 4)
        for (int x0 = 0; x0 + 8 <= w; x0 += 4) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = y0; y < y0 + 8; ++y)
                for (int x = x0; x < x0 + 8; ++x) {
                    const double p = ya[size_t(y) * w + x], q = yb[size_t(y) * w + x];
                    sa += p, sb += q, saa += p * p, sbb += q * q, sab += p * q;
                }
            const double ma = sa / 64, mb = sb / 64;
            const double va = saa / 64 - ma * ma, vb = sbb / 64 - mb * mb, cov = sab / 64 - ma * mb;
            sum += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    return windows ? sum / windows : 1.0;
}

struct Figures {
    bool made = false;
    qint64 bytes = 0;
    double seconds = 0;
    double psnr = NAN;      // mean over the frames
    double ssim = NAN;      // mean over the frames
    double worst = NAN;     // the worst frame's PSNR
    double firstPsnr = NAN; // the first frame's PSNR
    std::vector<double> framePsnr;
};

// Quality figures of a GIF decoded by ffmpeg against the source frames.
// A writer may merge frames that look the same into one longer frame: the GIF is
// sampled at the clip's frame rate.
void measure(const QString& gif, const std::vector<QImage>& sources, int delayMs, Figures& f)
{
    f.bytes = QFileInfo(gif).size();
    QByteArray raw;
    const QString rate = QStringLiteral("fps=%1/%2").arg(1000).arg(std::max(delayMs, 10));
    if (!ffmpeg({"-i", gif, "-vf", rate, "-frames:v", QString::number(sources.size()), "-f", "rawvideo", "-pix_fmt",
                 "rgb24", "-"},
                &raw))
        return;
    const QSize size = sources.front().size();
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 3;
    const size_t count = size_t(raw.size() / frameBytes);
    if (count != sources.size())
        std::fprintf(stderr, "%s: %zu frames decoded, %zu expected\n", qPrintable(gif), count, sources.size());
    const size_t n = std::min(count, sources.size());
    double psnrSum = 0, ssimSum = 0;
    f.worst = INFINITY;
    for (size_t i = 0; i < n; ++i) {
        const auto* decoded = reinterpret_cast<const uchar*>(raw.constData()) + qsizetype(i) * frameBytes;
        QImage source = sources[i];
        double squared = 0;
        std::vector<uchar> packed(static_cast<size_t>(frameBytes));
        for (int y = 0; y < size.height(); ++y) {
            const uchar* a = source.constScanLine(y);
            const uchar* b = decoded + qsizetype(y) * size.width() * 3;
            std::copy_n(a, size.width() * 3, packed.data() + size_t(y) * size.width() * 3);
            for (int x = 0; x < size.width() * 3; ++x) {
                const double d = double(a[x]) - double(b[x]);
                squared += d * d;
            }
        }
        const double psnr = psnrOf(squared / double(frameBytes));
        if (i == 0)
            f.firstPsnr = psnr;
        f.framePsnr.push_back(psnr);
        f.worst = std::min(f.worst, psnr);
        psnrSum += psnr;
        ssimSum += ssim(packed.data(), decoded, size);
    }
    if (n) {
        f.psnr = psnrSum / double(n);
        f.ssim = ssimSum / double(n);
    }
}

// Whether most of the frames have more colours than one GIF palette holds.
bool manyColours(const std::vector<QImage>& frames)
{
    size_t many = 0;
    for (const QImage& frame : frames) {
        std::unordered_set<uint32_t> seen;
        for (int y = 0; y < frame.height() && seen.size() <= 256; ++y) {
            const uchar* p = frame.constScanLine(y);
            for (int x = 0; x < frame.width() && seen.size() <= 256; ++x)
                seen.insert(uint32_t(p[3 * x]) << 16 | uint32_t(p[3 * x + 1]) << 8 | p[3 * x + 2]);
        }
        many += seen.size() > 256;
    }
    return 2 * many > frames.size();
}

struct Clip {
    QString name;
    QStringList frames;
    int delayMs = 100;
};

QString findGifski(const Options& o)
{
    if (!o.gifski.isEmpty())
        return o.gifski;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("gifski"));
    if (!onPath.isEmpty())
        return onPath;
    const QString installed = QDir(o.corpus).filePath(QStringLiteral(".tools/node_modules/gifski/bin/debian/gifski"));
    return QFileInfo(installed).isExecutable() ? installed : QString();
}

GifAnimationSettings settingsFor(const Options& o, QSize screen, int frames)
{
    GifAnimationSettings settings;
    settings.width = screen.width();
    settings.height = screen.height();
    settings.frameCount = frames;
    settings.loops = o.loop >= 0;
    settings.loopCount = std::max(o.loop, 0);
    settings.interlaced = o.interlace;
    settings.dither = [dither = o.dither] { return dither; };
    return settings;
}

// Ours through the frame store, as 保存动画 writes.
bool writeOurs(const Options& o, const Clip& clip, const QString& out, QSize& screen, Figures& f)
{
    QTemporaryDir work;
    FrameStore store;
    if (!work.isValid() || !store.create(work.path())) {
        std::fprintf(stderr, "cannot make a frame store\n");
        return false;
    }
    for (const QString& name : clip.frames) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            return false;
        }
        const QByteArray bytes = file.readAll();
        if (!decodePicture(bytes)) {
            std::fprintf(stderr, "%s: %s is no picture\n", qPrintable(clip.name), qPrintable(name));
            return false;
        }
        if (!screen.isValid())
            screen = pictureSize(bytes);
        if (!store.addFrame(bytes, 0, false, clip.delayMs)) {
            std::fprintf(stderr, "%s: the frame store refused %s\n", qPrintable(clip.name), qPrintable(name));
            return false;
        }
    }
    if (!screen.isValid()) {
        std::fprintf(stderr, "%s: no frame\n", qPrintable(clip.name));
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (writeGifAnimation(store.snapshot(), settingsFor(o, screen, store.count()), PictureFormat::asCaptured, out, {},
                          &error)
        != WriteResult::saved) {
        std::fprintf(stderr, "writing %s failed: %s\n", qPrintable(out), qPrintable(error));
        return false;
    }
    f.seconds = timer.nsecsElapsed() / 1e9;
    f.made = true;
    return true;
}

// The clip through GifWriter with `options` (threads, delta frames), without the
// whole-clip palette writeGifAnimation would give it.
bool writeThroughWriter(const Options& o, const Clip& clip, QSize screen, GifOptions options, QByteArray& out)
{
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    GifWriter writer(&buffer, screen, options);
    for (const QString& name : clip.frames) {
        QFile file(name);
        std::optional<QImage> image;
        if (file.open(QIODevice::ReadOnly))
            image = decodePicture(file.readAll());
        if (image)
            writer.addFrame(*image, clip.delayMs / 10, o.dither);
        else
            writer.addUnchangedFrame(clip.delayMs / 10);
    }
    return writer.finish();
}

// The same frames through GifWriter on one thread and on one per core: the bytes must match.
bool sameBytesOnOneThread(const Options& o, const Clip& clip, QSize screen)
{
    QByteArray outputs[2];
    for (int pass = 0; pass < 2; ++pass) {
        GifOptions options = gifOptionsFor(settingsFor(o, screen, int(clip.frames.size())));
        options.threads = pass == 0 ? 1 : 0;
        if (!writeThroughWriter(o, clip, screen, options, outputs[pass]))
            return false;
    }
    return outputs[0] == outputs[1];
}

// How hard each frame is in itself: every frame stored whole with a palette of its
// own, nothing kept from the frame before.
bool writeFramesAlone(const Options& o, const Clip& clip, QSize screen, const QString& out)
{
    GifOptions options = gifOptionsFor(settingsFor(o, screen, int(clip.frames.size())));
    options.deltaFrames = false;
    QByteArray bytes;
    if (!writeThroughWriter(o, clip, screen, options, bytes))
        return false;
    QFile file(out);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ffmpeg writes no interlaced GIF: its frames, palettes and control blocks are
// written again interlaced by giflib, whose LZW coder is the common one (or, to
// show what the coder alone changes, not interlaced).
bool rewrittenByGiflib(const QString& in, const QString& out, bool interlace = true)
{
    int error = 0;
    GifFileType* source = DGifOpenFileName(qPrintable(in), &error);
    if (!source)
        return false;
    bool ok = DGifSlurp(source) == GIF_OK;
    GifFileType* target = ok ? EGifOpenFileName(qPrintable(out), false, &error) : nullptr;
    ok = target != nullptr;
    if (ok) {
        EGifSetGifVersion(target, true);
        ok = EGifPutScreenDesc(target, source->SWidth, source->SHeight, source->SColorResolution,
                               source->SBackGroundColor, source->SColorMap)
             == GIF_OK;
    }
    const auto putExtensions = [&](int count, const ExtensionBlock* blocks) {
        bool open = false;
        for (int e = 0; ok && e < count; ++e) {
            const ExtensionBlock& b = blocks[e];
            if (b.Function != CONTINUE_EXT_FUNC_CODE) {
                if (open)
                    ok = EGifPutExtensionTrailer(target) == GIF_OK;
                ok = ok && EGifPutExtensionLeader(target, b.Function) == GIF_OK;
                open = true;
            }
            ok = ok && EGifPutExtensionBlock(target, b.ByteCount, b.Bytes) == GIF_OK;
        }
        if (ok && open)
            ok = EGifPutExtensionTrailer(target) == GIF_OK;
    };
    static const int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int i = 0; ok && i < source->ImageCount; ++i) {
        SavedImage& image = source->SavedImages[i];
        putExtensions(image.ExtensionBlockCount, image.ExtensionBlocks);
        const GifImageDesc& d = image.ImageDesc;
        ok = ok && EGifPutImageDesc(target, d.Left, d.Top, d.Width, d.Height, interlace, d.ColorMap) == GIF_OK;
        for (int pass = 0; ok && pass < (interlace ? 4 : 1); ++pass)
            for (int y = interlace ? offsets[pass] : 0; ok && y < d.Height; y += interlace ? steps[pass] : 1)
                ok = EGifPutLine(target, image.RasterBits + qsizetype(y) * d.Width, d.Width) == GIF_OK;
    }
    if (ok)
        putExtensions(source->ExtensionBlockCount, source->ExtensionBlocks);
    if (target && EGifCloseFile(target, &error) != GIF_OK)
        ok = false;
    DGifCloseFile(source, &error);
    return ok;
}

bool writePeer(const Options& o, const QString& peer, const Clip& clip, QSize screen, const QString& out, Figures& f,
               const QString& gifski, QTemporaryDir& work)
{
    // The peers read the frames through numbered links.
    QDir dir(work.path());
    for (int i = 0; i < clip.frames.size(); ++i)
        QFile::link(QFileInfo(clip.frames[i]).absoluteFilePath(), dir.filePath(QString::asprintf("f%06d.png", i + 1)));
    // ffmpeg does not interlace: with --interlace its GIF is written again by giflib,
    // whose plain LZW coder codes ffmpeg's frames to within a few bytes of ffmpeg's
    // own. gifski's GIF is compared as it writes it: giflib would code it a fifth
    // larger on some clips, losing what gifski's coder does.
    const bool rewrite = o.interlace && peer == "ffmpeg";
    const QString progressive = rewrite ? dir.filePath(QStringLiteral("progressive.gif")) : out;
    QElapsedTimer timer;
    timer.start();
    if (peer == "ffmpeg") {
        const QString pattern = dir.filePath(QStringLiteral("f%06d.png"));
        const QString palette = dir.filePath(QStringLiteral("palette.png"));
        const QString rate = QStringLiteral("%1/%2").arg(1000).arg(std::max(clip.delayMs, 1));
        const QString use = QStringLiteral("paletteuse=dither=%1").arg(o.dither ? "floyd_steinberg" : "none");
        f.made = ffmpeg({"-framerate", rate, "-i", pattern, "-vf", "palettegen=stats_mode=full", palette})
                 && ffmpeg({"-framerate", rate, "-i", pattern, "-i", palette, "-lavfi", use, "-loop",
                            QString::number(o.loop < 0 ? -1 : o.loop), progressive});
    } else {
        if (gifski.isEmpty()) {
            std::fprintf(stderr, "no gifski: run bench/gif_corpus.sh or pass --gifski\n");
            return false;
        }
        QStringList args{"--quiet",
                         "-o",
                         progressive,
                         "--fps",
                         QString::number(1000.0 / std::max(clip.delayMs, 1)),
                         "-W",
                         QString::number(screen.width()),
                         "-H",
                         QString::number(screen.height()),
                         "--repeat",
                         QString::number(o.loop)};
        for (int i = 0; i < clip.frames.size(); ++i)
            args << dir.filePath(QString::asprintf("f%06d.png", i + 1));
        f.made = run(gifski, args);
    }
    // Timed as the peer's own run: the rewrite is not its work.
    f.seconds = timer.nsecsElapsed() / 1e9;
    if (!f.made) {
        std::fprintf(stderr, "%s failed on %s\n", qPrintable(peer), qPrintable(clip.name));
        return false;
    }
    if (rewrite) {
        const QString recoded = dir.filePath(QStringLiteral("recoded.gif"));
        const bool same = rewrittenByGiflib(progressive, recoded, false);
        std::printf("%-14s %s wrote %lld bytes not interlaced (%lld as giflib codes them); giflib interlaced them:\n",
                    qPrintable(clip.name), qPrintable(peer), static_cast<long long>(QFileInfo(progressive).size()),
                    static_cast<long long>(same ? QFileInfo(recoded).size() : 0));
        f.made = rewrittenByGiflib(progressive, out);
        if (!f.made)
            std::fprintf(stderr, "giflib could not interlace %s's GIF of %s\n", qPrintable(peer),
                         qPrintable(clip.name));
    }
    return f.made;
}

void printRow(const QString& clip, const char* who, const Figures& f)
{
    std::printf("%-14s %-8s %10lld %8.2f %7.4f %8.2f %7.2f %8.3f\n", qPrintable(clip), who,
                static_cast<long long>(f.bytes), f.psnr, f.ssim, f.worst, f.firstPsnr - f.worst, f.seconds);
}

struct Verdicts {
    int clips = 0;
    int peersNotRun = 0; // a comparison that could not be made fails the run
    std::map<QString, int> failures;
    void check(bool ok, const QString& what)
    {
        if (!ok)
            ++failures[what];
    }
};

// False when the clip could not be read or written: the run then fails.
bool benchClip(const Options& o, const Clip& clip, const QString& outDir, const QString& gifski, Verdicts& verdicts)
{
    QSize screen;
    Figures ours;
    const QString out = QDir(outDir).filePath(clip.name + ".gif");
    if (!writeOurs(o, clip, out, screen, ours))
        return false;
    ++verdicts.clips;
    if (!o.compare) {
        ours.bytes = QFileInfo(out).size();
        printRow(clip.name, "ours", ours);
        return true;
    }
    const std::vector<QImage> sources = sourceFrames(clip.frames, screen);
    measure(out, sources, clip.delayMs, ours);
    const bool many = manyColours(sources);
    printRow(clip.name, "ours", ours);
    // A frame may fall below the first because the content gets harder: each frame
    // coded alone shows how much. What ours loses beyond that is error that built up.
    Figures alone;
    const QString aloneOut = QDir(outDir).filePath(clip.name + ".alone.gif");
    if (writeFramesAlone(o, clip, screen, aloneOut)) {
        measure(aloneOut, sources, clip.delayMs, alone);
        double aloneDrop = 0, beyond = -INFINITY;
        const size_t n = std::min(ours.framePsnr.size(), alone.framePsnr.size());
        for (size_t i = 0; i < n; ++i) {
            const double contentDrop = std::max(alone.framePsnr[0] - alone.framePsnr[i], 0.0);
            aloneDrop = std::max(aloneDrop, contentDrop);
            beyond = std::max(beyond, ours.framePsnr[0] - ours.framePsnr[i] - contentDrop);
        }
        std::printf("%-14s %s; frames coded alone drop up to %.2f dB, ours up to %.2f dB beyond that\n", "",
                    many ? "most frames > 256 colours" : "most frames <= 256 colours", aloneDrop, beyond);
        verdicts.check(beyond <= 3.0, "worst frame within 3 dB of the first, beyond what the content loses");
    } else {
        std::fprintf(stderr, "%s: the frames could not be coded alone\n", qPrintable(clip.name));
        verdicts.check(ours.firstPsnr - ours.worst <= 3.0, "worst frame within 3 dB of the first");
    }
    for (const QString& peer : o.peers) {
        QTemporaryDir work;
        Figures theirs;
        const QString theirOut = QDir(outDir).filePath(clip.name + "." + peer + ".gif");
        if (!writePeer(o, peer, clip, screen, theirOut, theirs, gifski, work)) {
            ++verdicts.peersNotRun;
            continue;
        }
        measure(theirOut, sources, clip.delayMs, theirs);
        printRow(clip.name, qPrintable(peer), theirs);
        const double size = double(ours.bytes) / double(theirs.bytes);
        std::printf("%-14s ours/%s: size %.3f, PSNR %+.2f dB, SSIM %+.4f, time %.2f\n", "", qPrintable(peer), size,
                    ours.psnr - theirs.psnr, ours.ssim - theirs.ssim, ours.seconds / theirs.seconds);
        verdicts.check(ours.seconds <= theirs.seconds, "faster than " + peer);
        if (peer == "ffmpeg") {
            verdicts.check(size <= 1.0 && ours.psnr >= theirs.psnr - 0.1, "size <= ffmpeg at PSNR >= ffmpeg - 0.1");
        } else if (ours.psnr >= 99.0 && theirs.psnr < 99.0) {
            verdicts.check(size <= 1.0, "lossless and smaller than lossy gifski");
        } else if (many) {
            verdicts.check(size <= 0.95 && ours.psnr >= theirs.psnr, "many colours: <= 0.95x gifski at PSNR >= gifski");
        } else if (theirs.psnr < 99.0) {
            verdicts.check(size <= 1.0, "few colours, gifski lossy: smaller than gifski");
        }
    }
    if (o.checkThreads) {
        const bool same = sameBytesOnOneThread(o, clip, screen);
        std::printf("%-14s same bytes on 1 and %d threads: %s\n", "", QThread::idealThreadCount(), same ? "yes" : "NO");
        verdicts.check(same, "same bytes on 1 and N threads");
    }
    return true;
}

// Each still written as a one-frame GIF the way a recording does it, the best of five.
// False when a still cannot be read.
bool benchStills(const QString& folder)
{
    const QFileInfoList stills = QDir(folder).entryInfoList({"*.png"}, QDir::Files, QDir::Name);
    for (const QFileInfo& still : stills) {
        QFile file(still.filePath());
        std::optional<QImage> image;
        if (file.open(QIODevice::ReadOnly))
            image = decodePicture(file.readAll());
        if (!image) {
            std::fprintf(stderr, "still %s: no readable picture\n", qPrintable(still.filePath()));
            return false;
        }
        double best = INFINITY;
        qsizetype bytes = 0;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            bytes = encodeGif(*image).size();
            best = std::min(best, timer.nsecsElapsed() / 1e6);
        }
        std::printf("still %-24s %dx%d: %lld bytes in %.1f ms\n", qPrintable(still.fileName()), image->width(),
                    image->height(), static_cast<long long>(bytes), best);
    }
    return true;
}

// The clips of a corpus: every folder of DIR but "stills", its PNG frames in name
// order, its delay from the folder's "delay" file or else --delay. An unreadable
// delay file, a folder without frames or a corpus without clips: nothing, and why.
std::optional<std::vector<Clip>> corpusClips(const Options& o)
{
    const QDir corpus(o.corpus);
    if (!corpus.exists()) {
        std::fprintf(stderr, "corpus %s: no such folder\n", qPrintable(o.corpus));
        return std::nullopt;
    }
    std::vector<Clip> clips;
    for (const QFileInfo& folder : corpus.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (folder.fileName() == QStringLiteral("stills"))
            continue;
        Clip clip{folder.fileName(), {}, o.delayMs};
        const QDir dir(folder.filePath());
        for (const QString& f : dir.entryList({"*.png"}, QDir::Files, QDir::Name))
            clip.frames << dir.filePath(f);
        if (clip.frames.isEmpty()) {
            std::fprintf(stderr, "clip %s: no PNG frames\n", qPrintable(folder.filePath()));
            return std::nullopt;
        }
        QFile delay(dir.filePath(QStringLiteral("delay")));
        if (delay.exists()) {
            bool ok = false;
            if (delay.open(QIODevice::ReadOnly))
                clip.delayMs = QString::fromLatin1(delay.readAll()).trimmed().toInt(&ok);
            if (!ok || clip.delayMs < 0) {
                std::fprintf(stderr, "clip %s: the delay file holds no delay in milliseconds\n",
                             qPrintable(folder.filePath()));
                return std::nullopt;
            }
        }
        clips.push_back(clip);
    }
    if (clips.empty()) {
        std::fprintf(stderr, "corpus %s holds no clip (a folder of PNG frames; bench/gif_corpus.sh makes them)\n",
                     qPrintable(o.corpus));
        return std::nullopt;
    }
    return clips;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parse(app.arguments());
    if (!options)
        return usage();
    const Options& o = *options;
    const QString gifski = o.peers.contains("gifski") ? findGifski(o) : QString();

    std::vector<Clip> clips;
    QString outDir;
    if (o.corpus.isEmpty()) {
        clips.push_back(Clip{QFileInfo(o.out).completeBaseName(), o.frames, o.delayMs});
        outDir = QFileInfo(o.out).absolutePath();
    } else {
        outDir = o.out;
        std::optional<std::vector<Clip>> found = corpusClips(o);
        if (!found)
            return 1;
        clips = std::move(*found);
        if (!QDir().mkpath(outDir)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(outDir));
            return 1;
        }
    }
    std::printf("dither %s, interlace %s, %d threads; peers %s\n", o.dither ? "on" : "off", o.interlace ? "on" : "off",
                QThread::idealThreadCount(), qPrintable(o.peers.join(", ")));
    std::printf("%-14s %-8s %10s %8s %7s %8s %7s %8s\n", "clip", "writer", "bytes", "PSNR", "SSIM", "worst", "drop",
                "seconds");
    Verdicts verdicts;
    int unread = 0;
    for (const Clip& clip : clips)
        unread += benchClip(o, clip, outDir, gifski, verdicts) ? 0 : 1;
    if (!o.corpus.isEmpty() && !benchStills(QDir(o.corpus).filePath(QStringLiteral("stills"))))
        return 1;
    if (o.compare) {
        std::printf("%d clips; goals missed:%s\n", verdicts.clips, verdicts.failures.empty() ? " none" : "");
        for (const auto& [what, count] : verdicts.failures)
            std::printf("  %s: %d clips\n", qPrintable(what), count);
    }
    if (unread > 0) {
        std::fprintf(stderr, "%d of %zu clips could not be read or written\n", unread, clips.size());
        return 1;
    }
    if (verdicts.peersNotRun > 0) {
        std::fprintf(stderr, "FAILED: %d comparisons were not made (a peer did not run)\n", verdicts.peersNotRun);
        return 1;
    }
    return 0;
}
