// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/swf_writer.h"

#include "board/board_state.h"
#include "codec/picture_whole.h"
#include "core/core_state.h"
#include "export/branch_steps.h"
#include "export/export_host.h"
#include "export/job_files.h"
#include "export/save_animation.h"
#include "platform/log.h"
#include "platform/text_number.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <zlib.h>

namespace {

enum SwfTag : quint16 {
    kEnd = 0,
    kShowFrame = 1,
    kDefineShape = 2,
    kSetBackgroundColor = 9,
    kSoundStreamBlock = 19,
    kPlaceObject2 = 26,
    kDefineBitsLossless2 = 36,
    kSoundStreamHead2 = 45,
    kFileAttributes = 69,
};
constexpr int kTwips = 20;

// Bits written most significant first, as SWF records pack them.
class BitWriter {
public:
    void bits(quint32 value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            acc_ = quint8((acc_ << 1) | ((value >> i) & 1));
            if (++used_ == 8)
                flush();
        }
    }
    void signedBits(qint32 value, int count)
    {
        bits(quint32(value) & (count == 32 ? ~0u : ((1u << count) - 1)), count);
    }
    void align()
    {
        if (used_ > 0) {
            acc_ = quint8(acc_ << (8 - used_));
            flush();
        }
    }
    void u8(quint8 v)
    {
        align();
        out_.append(char(v));
    }
    void u16(quint16 v)
    {
        align();
        char b[2];
        qToLittleEndian(v, b);
        out_.append(b, 2);
    }
    void u32(quint32 v)
    {
        align();
        char b[4];
        qToLittleEndian(v, b);
        out_.append(b, 4);
    }
    void raw(const QByteArray& bytes)
    {
        align();
        out_.append(bytes);
    }
    QByteArray take()
    {
        align();
        return std::move(out_);
    }

private:
    void flush()
    {
        out_.append(char(acc_));
        acc_ = 0;
        used_ = 0;
    }
    QByteArray out_;
    quint8 acc_ = 0;
    int used_ = 0;
};

// Bits a signed value needs.
int signedBitCount(qint64 v)
{
    int n = 1;
    while (v < -(qint64(1) << (n - 1)) || v >= (qint64(1) << (n - 1)))
        ++n;
    return n;
}

void rect(BitWriter& w, qint32 xMax, qint32 yMax)
{
    const int n = qMax(signedBitCount(xMax), signedBitCount(yMax));
    w.bits(quint32(n), 5);
    w.signedBits(0, n);
    w.signedBits(xMax, n);
    w.signedBits(0, n);
    w.signedBits(yMax, n);
    w.align();
}

QByteArray tag(quint16 code, const QByteArray& body, bool longHeader = false)
{
    QByteArray out;
    char b[4];
    if (body.size() < 0x3f && !longHeader) {
        qToLittleEndian(quint16((code << 6) | body.size()), b);
        out.append(b, 2);
    } else {
        qToLittleEndian(quint16((code << 6) | 0x3f), b);
        out.append(b, 2);
        qToLittleEndian(quint32(body.size()), b);
        out.append(b, 4);
    }
    out.append(body);
    return out;
}

// DefineBitsLossless2 of a frame: 32-bit ARGB, zlib-compressed. Empty when it cannot be made.
QByteArray bitmapTagBody(const QImage& image)
{
    const int w = image.width(), h = image.height();
    QByteArray argb(qsizetype(w) * h * 4, '\0');
    char* out = argb.data();
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x, out += 4)
            qToBigEndian(quint32(line[x] | 0xFF000000u), out);
    }
    uLongf packedSize = compressBound(uLong(argb.size()));
    QByteArray body(7 + qsizetype(packedSize), '\0');
    if (compress2(reinterpret_cast<Bytef*>(body.data() + 7), &packedSize,
                  reinterpret_cast<const Bytef*>(argb.constData()), uLong(argb.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        return {};
    body.truncate(7 + qsizetype(packedSize));
    body[2] = 5; // 32-bit pixels
    qToLittleEndian(quint16(w), body.data() + 3);
    qToLittleEndian(quint16(h), body.data() + 5);
    return body; // the bitmap's number goes into bytes 0-1
}

// A rectangle of the bitmap's size filled with the bitmap, pixel for pixel.
QByteArray shapeTagBody(quint16 shapeId, quint16 bitmapId, QSize size)
{
    const qint32 w = size.width() * kTwips, h = size.height() * kTwips;
    BitWriter s;
    s.u16(shapeId);
    rect(s, w, h);
    s.u8(1);    // one fill style
    s.u8(0x41); // clipped bitmap
    s.u16(bitmapId);
    const qint32 scale = kTwips << 16; // 16.16
    const int scaleBits = signedBitCount(scale);
    s.bits(1, 1);
    s.bits(quint32(scaleBits), 5);
    s.signedBits(scale, scaleBits);
    s.signedBits(scale, scaleBits);
    s.bits(0, 1); // no rotation
    s.bits(0, 5); // no translation
    s.align();
    s.u8(0);      // no line styles
    s.bits(1, 4); // fill bits
    s.bits(0, 4); // line bits
    // Move to 0,0 with fill style 1 on the right of the edges.
    s.bits(0, 1);
    s.bits(0b00101, 5);
    s.bits(1, 5);
    s.signedBits(0, 1);
    s.signedBits(0, 1);
    s.bits(1, 1);
    // Clockwise round the rectangle, in edges the 4-bit size field can hold.
    const auto edge = [&s](bool vertical, qint32 total) {
        const qint32 step = 60000;
        while (total != 0) {
            const qint32 d = total > 0 ? qMin(total, step) : qMax(total, -step);
            const int n = qMax(2, signedBitCount(d));
            s.bits(1, 1);
            s.bits(1, 1);
            s.bits(quint32(n - 2), 4);
            s.bits(0, 1);
            s.bits(vertical ? 1 : 0, 1);
            s.signedBits(d, n);
            total -= d;
        }
    };
    edge(false, w);
    edge(true, h);
    edge(false, -w);
    edge(true, -h);
    s.bits(0, 6); // end of shape
    return s.take();
}

int swfRateCode(int sampleRate)
{
    switch (sampleRate) {
    case 5512:
        return 0;
    case 11025:
        return 1;
    case 22050:
        return 2;
    default:
        return 3;
    }
}

// The stream sound, cut into blocks: one per movie frame, each holding the samples
// that frame's time needs.
class SoundBlocks {
public:
    SoundBlocks(const SwfSoundFile* file, double rate) : file_(file), rate_(rate) {}

    QByteArray headTag() const
    {
        if (const auto* mp3 = std::get_if<Mp3Sound>(&file_->sound))
            return head(2, mp3->sampleRate, 1, mp3->channels, true);
        const auto& pcm = std::get<SwfPcm>(file_->sound);
        return head(3, pcm.sampleRate, 1, pcm.channels, false);
    }

    // The block of movie frame `frame` (from 0); empty when the sound has ended.
    QByteArray blockTag(qint64 frame)
    {
        const qint64 target = qint64(double(frame + 1) * sampleRate() / rate_);
        BitWriter b;
        if (const auto* mp3 = std::get_if<Mp3Sound>(&file_->sound)) {
            QByteArray frames;
            qint64 samples = 0;
            while (nextMp3_ < mp3->frames.size() && done_ < target) {
                const Mp3Frame& f = mp3->frames[nextMp3_++];
                frames.append(file_->bytes.constData() + f.offset, f.length);
                done_ += mp3->samplesPerFrame;
                samples += mp3->samplesPerFrame;
            }
            if (frames.isEmpty())
                return {};
            b.u16(quint16(qMin<qint64>(samples, 0xFFFF)));
            b.u16(0); // no samples to skip
            b.raw(frames);
        } else {
            const auto& pcm = std::get<SwfPcm>(file_->sound);
            const qint64 frameBytes = 2 * pcm.channels;
            const qint64 available = pcm.samples.size() / frameBytes;
            const qint64 upTo = qMin(target, available);
            if (upTo <= done_)
                return {};
            b.raw(pcm.samples.mid(done_ * frameBytes, (upTo - done_) * frameBytes));
            done_ = upTo;
        }
        return tag(kSoundStreamBlock, b.take(), true);
    }

private:
    int sampleRate() const
    {
        if (const auto* mp3 = std::get_if<Mp3Sound>(&file_->sound))
            return mp3->sampleRate;
        return std::get<SwfPcm>(file_->sound).sampleRate;
    }
    QByteArray head(int compression, int sampleRate, int sixteenBit, int channels, bool mp3) const
    {
        const quint8 format = quint8((swfRateCode(sampleRate) << 2) | (sixteenBit << 1) | (channels == 2 ? 1 : 0));
        BitWriter b;
        b.u8(format);
        b.u8(quint8((compression << 4) | format));
        b.u16(quint16(qMin<double>(sampleRate / rate_, 0xFFFF)));
        if (mp3)
            b.u16(0); // latency seek
        return tag(kSoundStreamHead2, b.take());
    }

    const SwfSoundFile* file_;
    double rate_;
    size_t nextMp3_ = 0;
    qint64 done_ = 0; // samples handed out so far
};

// 8 or 16-bit PCM as 16-bit samples at a rate a movie has.
std::optional<SwfPcm> pcmFromWav(const WavSound& wav)
{
    if (wav.formatTag != 1 || (wav.bitsPerSample != 8 && wav.bitsPerSample != 16) || wav.channels < 1
        || wav.channels > 2 || wav.blockAlign != wav.channels * wav.bitsPerSample / 8)
        return std::nullopt;
    const qint64 frames = wav.data.size() / wav.blockAlign;
    const int rates[] = {5512, 11025, 22050, 44100};
    const bool kept = std::find(std::begin(rates), std::end(rates), int(wav.sampleRate)) != std::end(rates);
    SwfPcm pcm;
    pcm.channels = wav.channels;
    pcm.sampleRate = kept ? int(wav.sampleRate) : 44100;
    if (!kept)
        qCWarning(lcExport) << "sound of" << wav.sampleRate << "Hz resampled to 44100 Hz for the movie";
    const qint64 outFrames = kept ? frames : qint64(double(frames) * 44100 / wav.sampleRate);
    pcm.samples.resize(outFrames * 2 * wav.channels);
    char* out = pcm.samples.data();
    const auto* in = reinterpret_cast<const uchar*>(wav.data.constData());
    for (qint64 i = 0; i < outFrames; ++i) {
        const qint64 from = kept ? i : qMin(frames - 1, qint64(double(i) * wav.sampleRate / 44100));
        for (int c = 0; c < wav.channels; ++c, out += 2) {
            const uchar* s = in + from * wav.blockAlign + c * (wav.bitsPerSample / 8);
            const qint16 v = wav.bitsPerSample == 8 ? qint16((int(s[0]) - 128) << 8) : qFromLittleEndian<qint16>(s);
            qToLittleEndian(v, out);
        }
    }
    return pcm;
}

} // namespace

std::optional<double> swfFrameRate(const QString& rateText)
{
    const double rate = qMin(textToReal(rateText), kMaxSwfRate);
    if (!(rate * 256 >= 1))
        return std::nullopt;
    return rate;
}

qint64 swfFramePeriodMs(double rate)
{
    return qint64(1000 / rate);
}

qint64 swfMovieFrames(qint64 delayMs, qint64 periodMs)
{
    return qMax<qint64>(1, (delayMs - periodMs - 1) / periodMs);
}

std::optional<SwfSoundFile> readSwfSound(const QByteArray& bytes)
{
    SwfSoundFile file;
    if (std::optional<WavSound> wav = parseWav(bytes)) {
        std::optional<SwfPcm> pcm = pcmFromWav(*wav);
        if (!pcm)
            return std::nullopt;
        file.sound = std::move(*pcm);
        return file;
    }
    if (bytes.startsWith("FLV")) {
        std::optional<QByteArray> mp3 = mp3FromFlv(bytes);
        if (!mp3)
            return std::nullopt;
        file.bytes = std::move(*mp3);
    } else {
        file.bytes = bytes;
    }
    std::optional<Mp3Sound> mp3 = parseMp3(file.bytes);
    if (!mp3)
        return std::nullopt;
    file.sound = std::move(*mp3);
    return file;
}

namespace {

// A frame as the movie takes it: its DefineBitsLossless2 body (empty when it cannot be
// read or decoded), made on the read-ahead threads.
class SwfSink final : public AnimationSink<QByteArray> {
public:
    SwfSink(const FrameSnapshot& frames, const SwfMovie& movie, const SwfSoundFile* sound)
        : frames_(frames), movie_(movie), sound_(sound)
    {
    }

    Prepare prepare() const override
    {
        return [](std::optional<QByteArray> picture) {
            if (!picture || !pictureIsWhole(*picture))
                return QByteArray();
            const std::optional<QImage> image = decodePicture(*picture);
            if (!image || image->width() > 0xFFFF || image->height() > 0xFFFF)
                return QByteArray();
            return bitmapTagBody(image->convertToFormat(QImage::Format_RGB32));
        };
    }

    bool begin(QSaveFile& file) override
    {
        const int count = frames_.count();
        if (count > kMaxSwfFrames)
            return failed(QStringLiteral("too many frames for one movie"));
        period_ = swfFramePeriodMs(movie_.rate);
        qint64 movieFrames = 0;
        for (const FrameRecord& r : frames_.frameList())
            movieFrames += swfMovieFrames(r.delayMs, period_);
        file_ = &file;

        BitWriter header;
        header.raw("FWS");
        header.u8(8);
        header.u32(0); // the file's length, set at the end
        rect(header, movie_.size.width() * kTwips, movie_.size.height() * kTwips);
        header.u16(quint16(movie_.rate * 256));
        if (movieFrames > 0xFFFF)
            qCWarning(lcExport) << "movie of" << movieFrames << "frames: its header says 65535";
        header.u16(quint16(qMin<qint64>(movieFrames, 0xFFFF)));
        put(header.take());
        put(tag(kFileAttributes, QByteArray(4, '\0')));
        const QRgb bg = movie_.background;
        const char rgb[] = {char(qRed(bg)), char(qGreen(bg)), char(qBlue(bg))};
        put(tag(kSetBackgroundColor, QByteArray(rgb, 3)));

        if (sound_ && !std::holds_alternative<std::monostate>(sound_->sound)) {
            blocks_.emplace(sound_, movie_.rate);
            put(blocks_->headTag()); // the sound starts with the first movie frame
        }
        return writtenOk();
    }

    bool add(int n, QByteArray bitmap, qint32 delayMs) override
    {
        if (bitmap.isEmpty())
            return failed(unusableFrameText(n));
        // Placed over the frames before it at depth n; nothing is ever removed.
        const quint16 bitmapId = quint16(2 * n - 1), shapeId = quint16(2 * n);
        qToLittleEndian(bitmapId, bitmap.data());
        const QSize size(qFromLittleEndian<quint16>(bitmap.constData() + 3),
                         qFromLittleEndian<quint16>(bitmap.constData() + 5));
        put(tag(kDefineBitsLossless2, bitmap, true));
        put(tag(kDefineShape, shapeTagBody(shapeId, bitmapId, size)));
        BitWriter place;
        place.u8(0x02); // a character
        place.u16(quint16(n));
        place.u16(shapeId);
        put(tag(kPlaceObject2, place.take()));
        const qint64 shows = swfMovieFrames(delayMs, period_);
        for (qint64 k = 0; k < shows; ++k, ++movieFrame_) {
            if (blocks_)
                put(blocks_->blockTag(movieFrame_));
            put(tag(kShowFrame, {}));
        }
        return writtenOk();
    }

    bool finish() override
    {
        // The sound stops with the last movie frame: no block follows it.
        put(tag(kEnd, {}));
        if (!writtenOk())
            return false;
        if (written_ > 0xFFFFFFFFll)
            return failed(QStringLiteral("the movie would pass 4 GiB"));
        char length[4];
        qToLittleEndian(quint32(written_), length);
        if (!file_->seek(4) || !writeWhole(*file_, length, 4))
            return failed(file_->errorString());
        return true;
    }

private:
    void put(const QByteArray& bytes)
    {
        ok_ = ok_ && writeWhole(*file_, bytes);
        written_ += bytes.size();
    }
    bool writtenOk() { return ok_ || failed(file_->errorString()); }
    bool failed(const QString& why)
    {
        errorText = why;
        return false;
    }

    const FrameSnapshot& frames_;
    const SwfMovie movie_;
    const SwfSoundFile* sound_;
    QSaveFile* file_ = nullptr;
    qint64 period_ = 1;
    qint64 written_ = 0;
    bool ok_ = true;
    std::optional<SoundBlocks> blocks_;
    qint64 movieFrame_ = 0;
};

} // namespace

WriteResult writeSwfFile(const FrameSnapshot& frames, const SwfMovie& movie, const SwfSoundFile* sound,
                         const QString& path, const WriteHooks& hooks, QString* errorText)
{
    SwfSink sink(frames, movie, sound);
    return writeAnimation(frames, sink, path, hooks, errorText);
}

std::optional<AnimationWrite> prepareSwf(ExportHost& host, const SaveAnimationRequest& request)
{
    CoreServices& services = host.services();
    FrameDocument& frameDoc = host.frames();
    const std::optional<double> rate = swfFrameRate(request.frameRateText);
    if (!rate) {
        refuseFrameRate(host);
        return std::nullopt;
    }
    if (frameDoc.frameStore.count() > kMaxSwfFrames) {
        services.prompts->message(QStringLiteral("帧数超过%1，无法保存为SWF格式").arg(kMaxSwfFrames), QString(),
                                  PromptIcon::Warning);
        return std::nullopt;
    }
    QString path;
    if (!askOutputFile(host, QStringLiteral("SWF视频格式(*.swf)|*.swf"), QStringLiteral("swf"), path))
        return std::nullopt;
    const QString soundPath = chooseBranchSound(host, request, QStringLiteral("声音文件(*.mp3;*.flv)|*.flv;*.mp3"));
    SwfMovie movie;
    const BoardLook board = host.boardLook();
    movie.size = board.size;
    movie.background = toQRgb(board.background);
    movie.rate = *rate;
    FrameSnapshot frames = frameDoc.frameStore.snapshot();
    return [frames, path, soundPath, movie](const WriteHooks& hooks, SaveFailure& failure) {
        std::optional<SwfSoundFile> sound;
        if (!readBranchSound(
                soundPath,
                [&sound](const QByteArray& bytes) {
                    sound = readSwfSound(bytes);
                    return sound.has_value();
                },
                failure))
            return WriteResult::failed;
        return writeSwfFile(frames, movie, sound ? &*sound : nullptr, path, hooks, &failure.reason);
    };
}
