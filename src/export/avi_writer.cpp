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

namespace {

// A frame's chunk bytes: `bytes` from `at` on. Nothing: the frame cannot be read or decoded.
using AviFrame = std::optional<DibFrame>;

class AviSink final : public AnimationSink<AviFrame> {
public:
    AviSink(const FrameSnapshot& frames, const AviVideo& video, const std::optional<WavSound>& sound)
        : frames_(frames), video_(video), sound_(sound)
    {
    }

    Prepare prepare() const override
    {
        return [size = video_.size, background = video_.background](std::optional<QByteArray> picture) {
            if (!picture)
                return AviFrame();
            // Stored BMPs go in without a copy.
            if (const std::optional<qsizetype> at = storedDibPixels(*picture, size))
                return AviFrame(DibFrame{std::move(*picture), *at});
            const QImage image = framePictureAt(picture, size, background);
            if (image.isNull())
                return AviFrame();
            return AviFrame(DibFrame{dibPixels(image), 0});
        };
    }
    bool readsItself(int n) const override { return stored_[size_t(n)] >= 0; }

    bool begin(QSaveFile& file) override
    {
        const int count = frames_.count();
        if (video_.rate <= 0 || video_.size.isEmpty() || video_.size.width() > 0xFFFF || video_.size.height() > 0xFFFF)
            return failed(QStringLiteral("no usable frame size or rate"));
        layout_ = aviLayout(video_, count, sound_);
        if (layout_.file > kMaxAviFileSize)
            return failed(QStringLiteral("the file would pass 4 GiB"));
        count_ = count;
        fd_ = file.handle();
        const QByteArray headers = aviHeaders(video_, count, sound_, layout_);
        if (fd_ < 0)
            return failed(QStringLiteral("the file has no descriptor"));
        if (!put(headers.constData(), headers.size()))
            return false;
        writeBehind_.emplace(fd_, headers.size());

        // Stored 24-bit BMPs of the right size go in as they lie in the mapped store;
        // other pictures (or all, when the store cannot be mapped) are decoded ahead.
        const std::shared_ptr<const ByteFileMap> map = frames_.mapForReading();
        stored_.assign(size_t(count) + 1, -1);
        for (int n = 1; map && n <= count; ++n) {
            const FrameRecord& r = frames_.frame(n);
            if (!map->holds(r.offset, r.length))
                continue;
            const QByteArray bmp = QByteArray::fromRawData(map->data() + r.offset, qsizetype(r.length));
            if (const std::optional<qsizetype> at = storedDibPixels(bmp, video_.size))
                stored_[size_t(n)] = r.offset + *at;
        }
        return true;
    }

    bool add(int n, AviFrame frame, qint32) override
    {
        const qint64 stored = stored_[size_t(n)];
        if (stored < 0 && !frame)
            return failed(unusableFrameText(n));
        Bytes chunkHeader;
        chunkHeader.fourcc("00db").u32(quint32(layout_.frame));
        if (!put(chunkHeader.bytes().constData(), 8))
            return false;
        // Stored pixels are copied file to file by the kernel.
        if (stored >= 0) {
            if (!frames_.copyStoredBytes(stored, layout_.frame, fd_))
                return failed(frames_.errorText());
        } else if (!put(frame->bytes.constData() + frame->at, layout_.frame)) {
            return false;
        }
        writeBehind_->wrote(8 + layout_.frame);
        return true;
    }

    bool finish() override
    {
        if (sound_) {
            Bytes b;
            b.fourcc("01wb").u32(quint32(sound_->data.size()));
            if (!put(b.bytes().constData(), 8) || !put(sound_->data.constData(), sound_->data.size())
                || ((sound_->data.size() & 1) && !put("\0", 1)))
                return false;
        }
        const QByteArray index = aviIndex(count_, sound_, layout_);
        return put(index.constData(), index.size());
    }

private:
    bool failed(const QString& why)
    {
        errorText = why;
        return false;
    }
    bool put(const char* data, qint64 size) { return writeAll(fd_, data, size, errorText); }

    const FrameSnapshot& frames_;
    const AviVideo video_;
    const std::optional<WavSound>& sound_;
    AviLayout layout_;
    int count_ = 0;
    int fd_ = -1;
    std::optional<WriteBehind> writeBehind_;
    // Where frame n's pixels lie in the store's file, when they go in as they lie.
    std::vector<qint64> stored_;
};

} // namespace

WriteResult writeAviFile(const FrameSnapshot& frames, const AviVideo& video, const std::optional<WavSound>& sound,
                         const QString& path, const WriteHooks& hooks, QString* errorText)
{
    AviSink sink(frames, video, sound);
    return writeAnimation(frames, sink, path, hooks, errorText);
}

std::optional<AnimationWrite> prepareAvi(ExportHost& host, const SaveAnimationRequest& request)
{
    const std::optional<QString> rateText = host.recordingRateText();
    const std::optional<int> rate = aviFrameRate(rateText.value_or(QString()));
    if (!rate) {
        refuseFrameRate(host);
        return std::nullopt;
    }
    QString path;
    if (!askOutputFile(host, QStringLiteral("avi视频格式(*.avi)|*.avi"), QStringLiteral("avi"), path))
        return std::nullopt;
    const QString soundPath = chooseBranchSound(host, request, QStringLiteral("声音文件(*.wav)|*.wav"));
    const BoardLook look = host.boardLook();
    const QSize board = look.size;
    const QRgb background = toQRgb(look.background);
    FrameSnapshot frames = host.frames().frameStore.snapshot();
    return [frames, path, soundPath, rate = *rate, board, background](const WriteHooks& hooks, SaveFailure& failure) {
        std::optional<WavSound> sound;
        if (!readBranchSound(
                soundPath,
                [&sound](const QByteArray& bytes) {
                    sound = parseWav(bytes);
                    return sound.has_value();
                },
                failure))
            return WriteResult::failed;
        AviVideo video;
        video.size = firstFrameSize(frames, board);
        video.rate = rate;
        video.background = background;
        if (aviFileSize(video, frames.count(), sound) > kMaxAviFileSize) {
            failure.reason = QStringLiteral("the file would pass 4 GiB");
            failure.message = QStringLiteral("文件超过4GB，无法保存为AVI格式");
            return WriteResult::failed;
        }
        return writeAviFile(frames, video, sound, path, hooks, &failure.reason);
    };
}
