// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of every save format on a corpus of clips, as MD5 digests: a check that
// a change to the writers leaves their files as they were.
//
//   save_digests [--expect DIGESTS] [--keep FOLDER] CORPUS
//
// CORPUS holds one folder of PNG frames per clip (bench/gif_corpus.sh makes them),
// with the frame delay in milliseconds in a file "delay". Each clip goes into a frame
// store, its frames stored in turn as BMP, PNG and JPEG (as a recording in several
// formats would leave them), with a picture shape and a rectangle on the board, and
// is written as: a GIF as stored and dithered, a GIF converted to JPEG frames,
// interlaced and undithered, looping three times, an AVI, an SWF, a self-playing file
// and a draft. One line per file: "clip format digest size".
//
// With --expect, the lines are compared with those of an earlier run: the program
// fails (exit 1) on any difference, on a file missing from either side, and when no
// clip was read; without it, the lines are only printed. --keep leaves the files.
#include "board/board_state.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "export/animation_file_host.h"
#include "export/avi_writer.h"
#include "export/draft_file.h"
#include "export/exe_writer.h"
#include "export/gif_export.h"
#include "export/swf_writer.h"
#include "no_rows.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

class DigestHost final : public AnimationFileHost {
public:
    DigestHost(CoreState& core, BoardState& board)
    {
        setParts({&core, &core, &board.canvases, &board.document, &view_, nullptr});
    }
    void stopRecording() override {}

private:
    NoRows view_;
};

QString digestLine(const QString& clip, const char* format, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 %2 missing 0").arg(clip, QString::fromLatin1(format));
    const QByteArray bytes = file.readAll();
    const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(clip, QString::fromLatin1(format), QString::fromLatin1(md5))
        .arg(bytes.size());
}

// The clip's frames into the store, in turn as BMP, PNG and JPEG.
bool loadClip(const QDir& dir, FrameStore& store, QSize& size)
{
    QFile delayFile(dir.filePath(QStringLiteral("delay")));
    if (!delayFile.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const int delay = QString::fromLatin1(delayFile.readAll()).trimmed().toInt(&ok);
    if (!ok)
        return false;
    const QStringList names = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    int n = 0;
    for (const QString& name : names) {
        QImage image(dir.filePath(name));
        if (image.isNull())
            return false;
        image = image.convertToFormat(QImage::Format_RGB32);
        size = size.expandedTo(image.size());
        const QByteArray bytes = n % 3 == 0 ? encodeBmp(image) : n % 3 == 1 ? encodePng(image) : encodeJpeg(image);
        if (!store.addFrame(bytes, 0, false, delay + n % 3))
            return false;
        ++n;
    }
    return n > 0;
}

// A picture shape showing the clip's first frame and a rectangle over it.
void addShapes(BoardDocument& document, const QImage& first)
{
    ShapeRecord picture;
    picture.kind = kKindPicture;
    picture.points = {QPoint(4, 6)};
    picture.rect = Rect{4, 6, 4 + first.width() / 2, 6 + first.height() / 2};
    picture.picture = document.pictures.add(first.scaled(first.width() / 2, first.height() / 2));
    document.addShape(picture, PictureHold::Adopt);
    ShapeRecord rectangle;
    rectangle.kind = kKindRectangle;
    rectangle.points = {QPoint(10, 12), QPoint(60, 40)};
    rectangle.rect = Rect{10, 12, 60, 40};
    rectangle.style.penWidth = 3;
    rectangle.style.penColor = 0x0000FF;
    document.addShape(rectangle);
}

QStringList digestsOf(const QString& clip, const QDir& dir, const QString& out)
{
    CoreState core;
    BoardState board;
    FrameStore& store = core.frameStore;
    if (!store.create(out))
        return {};
    QSize size;
    if (!loadClip(dir, store, size))
        return {};
    const QString firstPicture = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name).first();
    addShapes(board.document, QImage(dir.filePath(firstPicture)));

    QStringList lines;
    const WriteHooks writeHooks;
    GifAnimationSettings gif;
    gif.width = size.width();
    gif.height = size.height();
    gif.frameCount = store.count();
    applyLoopText(QStringLiteral("无限次"), gif);
    gif.dither = [] { return true; };
    QString path = out + QStringLiteral("/a.gif");
    writeGifAnimation(store.snapshot(), gif, PictureFormat::asCaptured, path, writeHooks);
    lines << digestLine(clip, "gif", path);

    GifAnimationSettings gif2 = gif;
    applyLoopText(QStringLiteral("3"), gif2);
    gif2.interlaced = true;
    gif2.background = qRgb(20, 40, 60);
    gif2.dither = [] { return false; };
    path = out + QStringLiteral("/b.gif");
    writeGifAnimation(store.snapshot(), gif2, PictureFormat::jpeg, path, writeHooks);
    lines << digestLine(clip, "gif-jpeg-interlaced", path);

    AviVideo avi;
    avi.size = size;
    avi.rate = 10;
    path = out + QStringLiteral("/a.avi");
    writeAviFile(store.snapshot(), avi, std::nullopt, path, writeHooks);
    lines << digestLine(clip, "avi", path);

    SwfMovie swf;
    swf.size = size;
    swf.rate = 12;
    path = out + QStringLiteral("/a.swf");
    writeSwfFile(store.snapshot(), swf, nullptr, path, writeHooks);
    lines << digestLine(clip, "swf", path);

    path = out + QStringLiteral("/a.exe");
    writeExeFile(store.snapshot(), playerProgram(), ExeSound{}, path, writeHooks);
    lines << digestLine(clip, "exe", path);

    DigestHost host(core, board);
    path = out + QStringLiteral("/a.gpz");
    writeDraft(host, path);
    lines << digestLine(clip, "draft", path);
    board.document.clearShapes();
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString expectPath;
    QString keep;
    while (args.size() > 1 && args.first().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        if (option == QStringLiteral("--expect"))
            expectPath = args.takeFirst();
        else if (option == QStringLiteral("--keep"))
            keep = args.takeFirst();
        else
            break;
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: save_digests [--expect DIGESTS] [--keep FOLDER] CORPUS\n");
        return 2;
    }
    const QDir corpus(args.first());
    QTemporaryDir temp;
    const QString outRoot = keep.isEmpty() ? temp.path() : keep;
    QStringList lines;
    int clips = 0;
    for (const QString& clip : corpus.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!QFileInfo::exists(corpus.filePath(clip + QStringLiteral("/delay"))))
            continue;
        const QString out = outRoot + QLatin1Char('/') + clip;
        QDir().mkpath(out);
        const QStringList got = digestsOf(clip, QDir(corpus.filePath(clip)), out);
        if (got.isEmpty()) {
            std::fprintf(stderr, "FAILED: clip %s could not be read\n", qPrintable(clip));
            return 1;
        }
        for (const QString& line : got)
            std::printf("%s\n", qPrintable(line));
        lines << got;
        ++clips;
    }
    if (clips == 0) {
        std::fprintf(stderr, "FAILED: no clip in %s\n", qPrintable(corpus.path()));
        return 1;
    }
    if (expectPath.isEmpty())
        return 0;

    QFile expectFile(expectPath);
    if (!expectFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "FAILED: cannot read %s\n", qPrintable(expectPath));
        return 1;
    }
    std::map<QString, QString> expected;
    for (const QByteArray& raw : expectFile.readAll().split('\n')) {
        const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char(' '));
        if (parts.size() == 4)
            expected[parts[0] + QLatin1Char(' ') + parts[1]] = parts[2] + QLatin1Char(' ') + parts[3];
    }
    int differences = 0;
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        const QString key = parts[0] + QLatin1Char(' ') + parts[1];
        const auto it = expected.find(key);
        const QString now = parts[2] + QLatin1Char(' ') + parts[3];
        if (it == expected.end()) {
            std::printf("NEW     %s\n", qPrintable(line));
            ++differences;
        } else {
            if (it->second != now || parts[2] == QStringLiteral("missing")) {
                std::printf("DIFFERS %s (expected %s)\n", qPrintable(line), qPrintable(it->second));
                ++differences;
            }
            expected.erase(it);
        }
    }
    for (const auto& [key, value] : expected) {
        std::printf("GONE    %s %s\n", qPrintable(key), qPrintable(value));
        ++differences;
    }
    std::printf("%d files compared, %d differences\n", int(lines.size()), differences);
    return differences == 0 ? 0 : 1;
}
