// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/avi_writer.h"

#include "board/board_state.h"
#include "core/core_state.h"
#include "export/branch_steps.h"
#include "export/export_host.h"
#include "export/save_animation.h"
#include "platform/text_number.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

constexpr quint32 kAvifHasIndex = 0x10;
constexpr quint32 kAviifKeyFrame = 0x10;

qint64 rowBytes(int width)
{
    return (qint64(width) * 3 + 3) & ~qint64(3);
}

qint64 frameBytes(QSize size)
{
    return rowBytes(size.width()) * size.height();
}

qint64 padded(qint64 size)
{
    return size + (size & 1);
}

// Little-endian bytes of a header being built.
class Bytes {
public:
    Bytes& fourcc(const char* id)
    {
        out_.append(id, 4);
        return *this;
    }
    Bytes& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out_.append(b, 4);
        return *this;
    }
    Bytes& u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out_.append(b, 2);
        return *this;
    }
    Bytes& raw(const QByteArray& bytes)
    {
        out_.append(bytes);
        return *this;
    }
    const QByteArray& bytes() const { return out_; }

private:
    QByteArray out_;
};

// The sizes of the file's pieces, all known before the first byte is written.
struct AviLayout {
    qint64 frame = 0;     // one frame's pixel bytes
    qint64 strlVideo = 0; // LIST strl body
    qint64 strlAudio = 0; // 0 without sound
    qint64 hdrl = 0;      // LIST hdrl body
    qint64 movi = 0;      // LIST movi body
    qint64 idx1 = 0;      // idx1 body
    qint64 file = 0;
};

AviLayout aviLayout(const AviVideo& video, int frameCount, const std::optional<WavSound>& sound)
{
    AviLayout l;
    l.frame = frameBytes(video.size);
    l.strlVideo = 4 + (8 + 56) + (8 + 40);
    if (sound)
        l.strlAudio = 4 + (8 + 56) + 8 + padded(sound->format.size());
    l.hdrl = 4 + (8 + 56) + (8 + l.strlVideo) + (sound ? 8 + l.strlAudio : 0);
    l.movi = 4 + qint64(frameCount) * (8 + l.frame) + (sound ? 8 + padded(sound->data.size()) : 0);
    l.idx1 = 16 * (qint64(frameCount) + (sound ? 1 : 0));
    l.file = 12 + (8 + l.hdrl) + (8 + l.movi) + (8 + l.idx1);
    return l;
}

QByteArray aviHeaders(const AviVideo& video, int frameCount, const std::optional<WavSound>& sound, const AviLayout& l)
{
    const quint32 w = quint32(video.size.width()), h = quint32(video.size.height());
    Bytes b;
    b.fourcc("RIFF").u32(quint32(l.file - 8)).fourcc("AVI ");
    b.fourcc("LIST").u32(quint32(l.hdrl)).fourcc("hdrl");
    // Main header.
    b.fourcc("avih").u32(56);
    b.u32(quint32(1000000 / video.rate));
    b.u32(quint32(qMin<qint64>(l.frame * video.rate, 0xFFFFFFFFll)));
    b.u32(0).u32(kAvifHasIndex).u32(quint32(frameCount)).u32(0).u32(sound ? 2 : 1);
    b.u32(quint32(l.frame)).u32(w).u32(h).u32(0).u32(0).u32(0).u32(0);
    // The video stream: uncompressed, one key frame per frame, rate / 1 per second.
    b.fourcc("LIST").u32(quint32(l.strlVideo)).fourcc("strl");
    b.fourcc("strh").u32(56).fourcc("vids").u32(0).u32(0).u16(0).u16(0).u32(0);
    b.u32(1).u32(quint32(video.rate)).u32(0).u32(quint32(frameCount)).u32(quint32(l.frame)).u32(0).u32(0);
    b.u16(0).u16(0).u16(quint16(w)).u16(quint16(h));
    b.fourcc("strf")
        .u32(40)
        .u32(40)
        .u32(w)
        .u32(h)
        .u16(1)
        .u16(24)
        .u32(0)
        .u32(quint32(l.frame))
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0);
    if (sound) {
        // The sound stream: its timing in blocks, from the WAV's block size and bytes per second.
        const quint32 blocks = quint32(sound->data.size() / sound->blockAlign);
        b.fourcc("LIST").u32(quint32(l.strlAudio)).fourcc("strl");
        b.fourcc("strh").u32(56).fourcc("auds").u32(0).u32(0).u16(0).u16(0).u32(0);
        b.u32(sound->blockAlign).u32(sound->bytesPerSecond).u32(0).u32(blocks).u32(quint32(sound->data.size()));
        b.u32(0).u32(sound->blockAlign).u16(0).u16(0).u16(0).u16(0);
        b.fourcc("strf").u32(quint32(sound->format.size())).raw(sound->format);
        if (sound->format.size() & 1)
            b.raw(QByteArray(1, '\0'));
    }
    b.fourcc("LIST").u32(quint32(l.movi)).fourcc("movi");
    return b.bytes();
}

QByteArray aviIndex(int frameCount, const std::optional<WavSound>& sound, const AviLayout& l)
{
    Bytes b;
    b.fourcc("idx1").u32(quint32(l.idx1));
    // Offsets count from the "movi" four-cc.
    qint64 offset = 4;
    for (int i = 0; i < frameCount; ++i) {
        b.fourcc("00db").u32(kAviifKeyFrame).u32(quint32(offset)).u32(quint32(l.frame));
        offset += 8 + l.frame;
    }
    if (sound)
        b.fourcc("01wb").u32(kAviifKeyFrame).u32(quint32(offset)).u32(quint32(sound->data.size()));
    return b.bytes();
}

// Where the pixel bytes of a 24-bit bottom-up BMP without colour table whose size is
// `size` start: they are what the frame's chunk holds. Nothing for any other picture.
std::optional<qsizetype> storedDibPixels(const QByteArray& bmp, QSize size)
{
    if (bmp.size() < 54 || !bmp.startsWith("BM"))
        return std::nullopt;
    const char* p = bmp.constData();
    const quint32 dataOffset = qFromLittleEndian<quint32>(p + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(p + 14);
    const qint32 width = qFromLittleEndian<qint32>(p + 18);
    const qint32 height = qFromLittleEndian<qint32>(p + 22);
    const quint16 bits = qFromLittleEndian<quint16>(p + 28);
    const quint32 compression = qFromLittleEndian<quint32>(p + 30);
    const qint64 bytes = frameBytes(size);
    if (dataOffset != 54 || headerSize != 40 || width != size.width() || height != size.height() || bits != 24
        || compression != 0 || bmp.size() < 54 + bytes)
        return std::nullopt;
    return 54;
}

// A frame's chunk bytes: `bytes` from `at` on.
struct DibFrame {
    QByteArray bytes;
    qsizetype at = 0;
};

// Bottom-up BGR rows, each padded to 4 bytes.
QByteArray dibPixels(const QImage& image)
{
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    const qint64 stride = rowBytes(bgr.width());
    QByteArray out(stride * bgr.height(), '\0');
    for (int y = 0; y < bgr.height(); ++y)
        memcpy(out.data() + stride * (bgr.height() - 1 - y), bgr.constScanLine(y), size_t(bgr.width()) * 3);
    return out;
}

// Writes straight to the file's descriptor, never through the device's buffer.
bool writeAll(int fd, const char* data, qint64 size, QString& error)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(qMin<qint64>(size, qint64(1) << 30)));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

} // namespace

qint64 aviFileSize(const AviVideo& video, int frameCount, const std::optional<WavSound>& sound)
{
    return aviLayout(video, frameCount, sound).file;
}

std::optional<int> aviFrameRate(const QString& rateText)
{
    const int rate = textToInt(rateText);
    if (rate <= 0)
        return std::nullopt;
    return rate;
}

WriteResult writeAviFile(FrameStore& store, const AviVideo& video, const std::optional<WavSound>& sound,
                         const QString& path, const WriteHooks& hooks, QString* errorText)
{
    const auto failed = [&](const QString& why) {
        if (errorText)
            *errorText = why;
        return WriteResult::failed;
    };
    const int count = store.count();
    if (video.rate <= 0 || video.size.isEmpty() || video.size.width() > 0xFFFF || video.size.height() > 0xFFFF)
        return failed(QStringLiteral("no usable frame size or rate"));
    const AviLayout layout = aviLayout(video, count, sound);
    if (layout.file > kMaxAviFileSize)
        return failed(QStringLiteral("the file would pass 4 GiB"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    const int fd = file.handle();
    QString writeError = QStringLiteral("the file has no descriptor");
    const auto writeFailed = [&] {
        file.cancelWriting();
        return failed(writeError);
    };
    const QByteArray headers = aviHeaders(video, count, sound, layout);
    if (fd < 0 || !writeAll(fd, headers.constData(), headers.size(), writeError))
        return writeFailed();
    WriteBehind writeBehind(fd, headers.size());

    // Stored 24-bit BMPs of the right size go in as they lie in the mapped store;
    // other pictures (or all, when the store cannot be mapped) are decoded ahead.
    const QSize size = video.size;
    const std::shared_ptr<const ByteFileMap> map = store.mapForReading();
    // Where frame n's pixels lie in the store's file, when they can go in as they lie.
    std::vector<qint64> stored(size_t(count) + 1, -1);
    for (int n = 1; map && n <= count; ++n) {
        const FrameRecord& r = store.frame(n);
        if (r.unreadable || !map->holds(r.offset, r.length))
            continue;
        const QByteArray bmp = QByteArray::fromRawData(map->data() + r.offset, qsizetype(r.length));
        if (const std::optional<qsizetype> at = storedDibPixels(bmp, size))
            stored[size_t(n)] = r.offset + *at;
    }
    const QRgb background = video.background;
    FramesAhead<std::optional<DibFrame>> frames(
        store, count,
        [size, background](std::optional<QByteArray> picture) {
            if (!picture)
                return std::optional<DibFrame>();
            // Stored BMPs go in without a copy.
            if (const std::optional<qsizetype> at = storedDibPixels(*picture, size))
                return std::optional<DibFrame>(DibFrame{std::move(*picture), *at});
            const QImage image = framePictureAt(picture, size, background);
            if (image.isNull())
                return std::optional<DibFrame>();
            return std::optional<DibFrame>(DibFrame{dibPixels(image), 0});
        },
        [&stored](int n) { return stored[size_t(n)] >= 0; });
    QImage blank(size, QImage::Format_RGB32);
    blank.fill(background);
    DibFrame previous{dibPixels(blank), 0};
    qint64 previousStored = -1;
    Bytes chunkHeader;
    chunkHeader.fourcc("00db").u32(quint32(layout.frame));
    for (int n = 1; n <= count; ++n) {
        if (!hooks.carryOn()) {
            file.cancelWriting();
            return WriteResult::stopped;
        }
        // A frame that cannot be read repeats the one before it.
        if (stored[size_t(n)] >= 0) {
            previousStored = stored[size_t(n)];
        } else if (std::optional<DibFrame> pixels = frames.take(n)) {
            previous = std::move(*pixels);
            previousStored = -1;
        }
        if (!writeAll(fd, chunkHeader.bytes().constData(), 8, writeError))
            return writeFailed();
        // Stored pixels are copied file to file by the kernel.
        if (previousStored >= 0 ? !store.copyStoredBytes(previousStored, layout.frame, fd)
                                : !writeAll(fd, previous.bytes.constData() + previous.at, layout.frame, writeError)) {
            if (previousStored >= 0)
                writeError = store.errorText();
            return writeFailed();
        }
        writeBehind.wrote(8 + layout.frame);
        hooks.done(n);
    }
    if (sound) {
        Bytes b;
        b.fourcc("01wb").u32(quint32(sound->data.size()));
        if (!writeAll(fd, b.bytes().constData(), 8, writeError)
            || !writeAll(fd, sound->data.constData(), sound->data.size(), writeError)
            || ((sound->data.size() & 1) && !writeAll(fd, "\0", 1, writeError)))
            return writeFailed();
    }
    const QByteArray index = aviIndex(count, sound, layout);
    if (!writeAll(fd, index.constData(), index.size(), writeError))
        return writeFailed();
    if (!file.commit())
        return failed(file.errorString());
    return WriteResult::saved;
}

void saveAvi(ExportHost& host, const SaveAnimationRequest& request)
{
    CoreGlobals& core = host.core();
    const std::optional<QString> rateText = host.recordingRateText();
    const std::optional<int> rate = aviFrameRate(rateText.value_or(QString()));
    if (!rate) {
        refuseFrameRate(host);
        return;
    }
    QString path;
    if (!askOutputFile(host, QStringLiteral("avi视频格式(*.avi)|*.avi"), QStringLiteral("avi"), path))
        return;
    std::optional<WavSound> sound;
    if (!readBranchSound(host, request, QStringLiteral("声音文件(*.wav)|*.wav"), [&sound](const QByteArray& bytes) {
            sound = parseWav(bytes);
            return sound.has_value();
        }))
        return;
    AviVideo video;
    const Canvas& main = host.board().canvases.mainBoard;
    video.size = firstFrameSize(core.frameStore, QSize(main.width(), main.height()));
    video.rate = *rate;
    video.background = toQRgb(main.backgroundColour());
    if (aviFileSize(video, core.frameStore.count(), sound) > kMaxAviFileSize) {
        core.prompts->message(QStringLiteral("文件超过4GB，无法保存为AVI格式"), QString(), PromptIcon::Warning);
        return;
    }

    host.setProgressMaximum(100);
    const int total = core.frameStore.count();
    QString error;
    WriteResult result;
    {
        const FlagGuard busy(core.longLoopRunning);
        result = writeAviFile(
            core.frameStore, video, sound, path,
            windowWriteHooks(host, [&host, total](int done) { host.setProgress(done * 100 / total); }), &error);
    }
    reportWrite(host, AnimationFormat::avi, result, error);
}
