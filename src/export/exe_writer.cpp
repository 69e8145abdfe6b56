// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/exe_writer.h"

#include "codec/picture_whole.h"
#include "core/core_state.h"
#include "core/frame_store.h"
#include "export/branch_steps.h"
#include "export/export_host.h"
#include "export/fast_adler.h"
#include "export/job_files.h"
#include "export/save_animation.h"
#include "platform/byte_file.h"
#include "platform/executor.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <chrono>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr qint64 kSeparatorSize = 6;
// Input bytes each worker compresses at a time: large enough that starting a piece
// costs little, small enough that every thread has work on a short recording.
constexpr qsizetype kDeflatePiece = qsizetype(4) << 20;

// A stretch of bytes that shares its owner's buffer instead of copying it.
struct Span {
    QByteArray owner;
    qsizetype from = 0;
    qsizetype size = 0;
};

struct DeflatedPiece {
    QByteArray bytes; // raw deflate, ending on a byte boundary unless `last`
    uLong adler = 1;  // Adler-32 of the piece's input
    qint64 inputSize = 0;
    bool ok = false;
};

uLong adlerOf(const std::vector<Span>& spans)
{
    uLong adler = 1;
    for (const Span& s : spans)
        adler = fastAdler32(uint32_t(adler), reinterpret_cast<const unsigned char*>(s.owner.constData() + s.from),
                            size_t(s.size));
    return adler;
}

// How a piece is coded, chosen on its first slice: ISA-L's fastest level codes
// screen pictures fastest and smallest, but on some patterns its third level finds
// far more; pictures that are compressed already go in stored.
enum class PieceCoding { stored, fast, thorough };

constexpr qsizetype kSlice = qsizetype(256) << 10;
constexpr int kFastLevel = 1;
constexpr int kThoroughLevel = 3;
// The fast level is taken while its probe is at most this share of the thorough one's.
constexpr qint64 kFastWithinPercent = 100;

std::vector<uint8_t> levelBuffer(int level)
{
    return std::vector<uint8_t>(level == kFastLevel ? size_t(ISAL_DEF_LVL1_DEFAULT) : size_t(ISAL_DEF_LVL3_DEFAULT));
}

// A raw deflate stream of the bytes added, at `level`, ending with a sync flush, or
// ending the stream when `last`; add() or finish() fail when the output does not
// fit in `room`.
struct IsalCoder {
    explicit IsalCoder(int level, qint64 room, bool last)
        : buffer(levelBuffer(level)), stream(std::make_unique<isal_zstream>()), last(last)
    {
        isal_deflate_init(stream.get());
        stream->level = uint32_t(level);
        stream->level_buf = buffer.data();
        stream->level_buf_size = uint32_t(buffer.size());
        stream->gzip_flag = IGZIP_DEFLATE;
        out.resize(size_t(room));
        stream->next_out = out.data();
        stream->avail_out = uint32_t(out.size());
    }
    bool add(const uint8_t* data, qsizetype size)
    {
        stream->next_in = const_cast<uint8_t*>(data);
        stream->avail_in = uint32_t(size);
        stream->flush = NO_FLUSH;
        stream->end_of_stream = 0;
        return isal_deflate(stream.get()) == COMP_OK && stream->avail_in == 0 && stream->avail_out > 0;
    }
    bool finish()
    {
        stream->next_in = nullptr;
        stream->avail_in = 0;
        stream->flush = last ? NO_FLUSH : SYNC_FLUSH;
        stream->end_of_stream = last ? 1 : 0;
        if (isal_deflate(stream.get()) != COMP_OK || stream->avail_out == 0)
            return false;
        out.resize(stream->total_out);
        return last ? stream->internal_state.state == ZSTATE_END : true;
    }
    std::vector<uint8_t> buffer;
    std::unique_ptr<isal_zstream> stream;
    std::vector<uint8_t> out;
    bool last;
};

// Bytes `slice` codes to at `level`.
qint64 probe(const QByteArray& slice, int level)
{
    IsalCoder coder(level, slice.size() + slice.size() / 8 + 1024, true);
    if (!coder.add(reinterpret_cast<const uint8_t*>(slice.constData()), slice.size()) || !coder.finish())
        return std::numeric_limits<qint64>::max();
    return qint64(coder.out.size());
}

PieceCoding chooseCoding(const std::vector<Span>& spans)
{
    QByteArray slice;
    for (const Span& s : spans) {
        if (slice.size() >= kSlice)
            break;
        slice.append(s.owner.constData() + s.from, qMin(s.size, kSlice - slice.size()));
    }
    if (slice.isEmpty())
        return PieceCoding::fast;
    const qint64 fast = probe(slice, kFastLevel), thorough = probe(slice, kThoroughLevel);
    if (std::min(fast, thorough) * 100 > qint64(slice.size()) * 95)
        return PieceCoding::stored;
    return fast * 100 <= thorough * kFastWithinPercent ? PieceCoding::fast : PieceCoding::thorough;
}

// Stored blocks of up to 65,535 bytes: a byte of its type, its length and the
// length's complement, then the bytes; the stream's last block marked final.
std::vector<uint8_t> storedBlocks(const std::vector<Span>& spans, qint64 total, bool last)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(total + (total / 0xFFFF + 1) * 5));
    const auto header = [&out](bool final, qsizetype size) {
        out.push_back(final ? 1 : 0);
        out.push_back(uint8_t(size & 0xFF));
        out.push_back(uint8_t(size >> 8));
        out.push_back(uint8_t(~size & 0xFF));
        out.push_back(uint8_t((~size >> 8) & 0xFF));
    };
    qint64 left = total;
    for (const Span& s : spans)
        for (qsizetype at = 0; at < s.size;) {
            const qsizetype take = qMin<qsizetype>(s.size - at, 0xFFFF);
            left -= take;
            header(last && left == 0, take);
            const auto* data = reinterpret_cast<const uint8_t*>(s.owner.constData() + s.from + at);
            out.insert(out.end(), data, data + take);
            at += take;
        }
    if (last && total == 0)
        header(true, 0);
    return out;
}

// One piece of the stream, compressed on its own. A piece that is not the last ends
// byte-aligned (a sync flush, or stored blocks), so pieces laid end to end make one
// valid deflate stream.
DeflatedPiece deflatePiece(const std::vector<Span>& spans, bool last)
{
    DeflatedPiece out;
    qint64 total = 0;
    for (const Span& s : spans)
        total += s.size;
    out.inputSize = total;
    const PieceCoding coding = chooseCoding(spans);
    if (coding != PieceCoding::stored) {
        IsalCoder coder(coding == PieceCoding::fast ? kFastLevel : kThoroughLevel, total + total / 8 + 65536, last);
        bool ok = true;
        // A slice at a time, so that the coder finds in the cache what the checksum just read.
        for (size_t i = 0; i < spans.size() && ok; ++i) {
            const Span& s = spans[i];
            const auto* data = reinterpret_cast<const unsigned char*>(s.owner.constData() + s.from);
            for (qsizetype at = 0; at < s.size && ok; at += kSlice) {
                const qsizetype take = qMin(kSlice, s.size - at);
                out.adler = fastAdler32(uint32_t(out.adler), data + at, size_t(take));
                ok = coder.add(data + at, take);
            }
        }
        if (ok && coder.finish()) {
            out.bytes = QByteArray(reinterpret_cast<const char*>(coder.out.data()), qsizetype(coder.out.size()));
            out.ok = true;
            return out;
        }
        // Bytes that code larger than the room for them go in stored.
        qCWarning(lcExport) << "a piece of the payload did not compress; it is stored";
    }
    const std::vector<uint8_t> stored = storedBlocks(spans, total, last);
    out.bytes = QByteArray(reinterpret_cast<const char*>(stored.data()), qsizetype(stored.size()));
    out.adler = adlerOf(spans);
    out.ok = true;
    return out;
}

// A zlib stream written to the file as it is made, its pieces compressed on the pool's
// workers, as many at once as the machine has threads, and written in order. When that
// many are under way the next piece waits for the oldest to be written, so the file is
// the same however busy the machine is. With no thread at all every piece goes in stored
// (deflate's uncompressed blocks). A stop seen while a piece is awaited fails the stream
// at once; the pieces still being compressed are waited for only when this goes, and
// those not started then are not compressed at all.
class DeflateToFile {
public:
    DeflateToFile(QSaveFile& file, int threads, StopToken stop)
        : file_(file), threads_(threads < 0 ? size_t(qBound(2, poolWorkers(), 16)) : size_t(threads)),
          stop_(std::move(stop))
    {
        // CMF 0x78 (deflate, 32K window), FLG 0x01: the header of the fastest level.
        ok_ = writeWhole(file_, "\x78\x01", 2);
        writeBehind_.emplace(file_.handle(), file_.pos());
    }
    ~DeflateToFile()
    {
        for (Piece& p : queue_)
            p.compressed.requestStop();
        for (Adler& a : adlers_)
            a.computing.requestStop();
        for (Piece& p : queue_)
            p.compressed.wait();
        for (Adler& a : adlers_)
            a.computing.wait();
    }

    // `bytes` is shared, not copied: the caller does not change it afterwards.
    bool add(const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size() && ok_;) {
            const qsizetype take = qMin(bytes.size() - at, kDeflatePiece - gathered_);
            spans_.push_back({bytes, at, take});
            gathered_ += take;
            at += take;
            if (gathered_ == kDeflatePiece)
                startPiece(false);
        }
        return ok_;
    }
    bool finish()
    {
        startPiece(true);
        while (ok_ && !queue_.empty())
            writeOldest();
        if (!ok_)
            return false;
        combineAdlers(true);
        char trailer[4];
        qToBigEndian(quint32(adler_), trailer);
        return ok_ && writeWhole(file_, trailer, 4);
    }

private:
    struct Piece {
        Task<DeflatedPiece> compressed; // not valid: the piece goes in stored
        std::vector<Span> stored;
        bool last = false;
    };

    void startPiece(bool last)
    {
        // What is done is written first, so that the threads it used count as free.
        while (ok_ && !queue_.empty() && isReady(queue_.front()))
            writeOldest();
        Piece piece;
        piece.last = last;
        if (threads_ == 0) {
            piece.stored = std::move(spans_);
        } else {
            while (ok_ && compressing() >= threads_)
                writeOldest();
            piece.compressed = runTask([spans = std::move(spans_), last](std::stop_token stop) {
                return stop.stop_requested() ? DeflatedPiece{} : deflatePiece(spans, last);
            });
        }
        queue_.push_back(std::move(piece));
        spans_.clear();
        gathered_ = 0;
        // Stored pieces wait behind compressed ones; their pictures are held meanwhile.
        while (ok_ && queue_.size() > kMostWaiting)
            writeOldest();
    }
    static bool isReady(const Piece& p) { return !p.compressed.valid() || p.compressed.ready(); }
    size_t compressing() const
    {
        size_t n = 0;
        for (const Piece& p : queue_)
            n += p.compressed.valid() ? 1 : 0;
        return n;
    }
    void writeOldest()
    {
        if (const Task<DeflatedPiece>& oldest = queue_.front().compressed; oldest.valid()) {
            do {
                if (stop_.stopRequested()) {
                    ok_ = false;
                    return;
                }
            } while (!oldest.waitFor(std::chrono::milliseconds(10)));
        }
        Piece p = std::move(queue_.front());
        queue_.pop_front();
        if (!p.compressed.valid()) {
            writeStored(std::move(p.stored), p.last);
            return;
        }
        const DeflatedPiece piece = p.compressed.get();
        ok_ = ok_ && piece.ok && writeWhole(file_, piece.bytes);
        writeBehind_->wrote(piece.bytes.size());
        adlers_.push_back({{}, piece.adler, piece.inputSize});
        combineAdlers(false);
    }
    // The stream's Adler-32 from its pieces', in order: those of stored pieces are
    // worked out on other threads, so as not to hold up the writing.
    void combineAdlers(bool all)
    {
        while (!adlers_.empty() && (all || !adlers_.front().computing.valid() || adlers_.front().computing.ready())) {
            Adler& a = adlers_.front();
            const uLong adler = a.computing.valid() ? a.computing.get() : a.value;
            adler_ = adler32_combine(adler_, adler, z_off_t(a.size));
            adlers_.pop_front();
        }
    }
    // A piece without a thread goes in stored; its checksum is worked out on another.
    void writeStored(std::vector<Span> spans, bool last)
    {
        qint64 total = 0;
        for (const Span& s : spans)
            total += s.size;
        const std::vector<uint8_t> blocks = storedBlocks(spans, total, last);
        ok_ = ok_ && writeWhole(file_, reinterpret_cast<const char*>(blocks.data()), qint64(blocks.size()));
        writeBehind_->wrote(qint64(blocks.size()));
        adlers_.push_back({runTask([spans = std::move(spans)](std::stop_token stop) {
                               return stop.stop_requested() ? uLong(1) : adlerOf(spans);
                           }),
                           0, total});
        combineAdlers(false);
    }

    static constexpr size_t kMostWaiting = 32;
    QSaveFile& file_;
    std::optional<WriteBehind> writeBehind_;
    const size_t threads_;
    const StopToken stop_;
    std::vector<Span> spans_;
    qsizetype gathered_ = 0;
    std::deque<Piece> queue_;
    // A piece's Adler-32, worked out (computing not valid) or being worked out.
    struct Adler {
        Task<uLong> computing;
        uLong value = 0;
        qint64 size = 0;
    };
    std::deque<Adler> adlers_;
    uLong adler_ = 1;
    bool ok_ = false;
};

} // namespace

QByteArray exePad()
{
    return QByteArray("PADDINGXXPADDING").repeated(82) + "PADDINGXXPAD";
}

namespace {

// Pictures go in as stored; nothing: the frame cannot be read.
using ExePicture = std::optional<QByteArray>;

class ExeSink final : public AnimationSink<ExePicture> {
public:
    ExeSink(FrameStore& store, QByteArrayView player, const ExeSound& sound, int compressingThreads, StopToken stop)
        : store_(store), player_(player), sound_(sound), threads_(compressingThreads), stop_(std::move(stop))
    {
    }

    // Read by the threads that compress them, straight from the mapped store; without a
    // map each is read by the loop.
    Prepare prepare() const override
    {
        return [](std::optional<QByteArray> picture) { return picture; };
    }
    bool readsItself(int n) const override
    {
        const FrameRecord& r = store_.frame(n);
        return map_ && map_->holds(r.offset, r.length);
    }

    bool begin(QSaveFile& file) override
    {
        if (player_.isEmpty())
            return failed(QStringLiteral("no player program"));
        if (store_.path().isEmpty() || !QFileInfo(store_.path()).isFile())
            return failed(QStringLiteral("帧文件不存在"));
        qint64 payload = 0;
        for (const FrameRecord& r : store_.frameList()) {
            payload += r.length + kFrameSeparatorSize;
            delays_ += QByteArray::number(r.delayMs) + '|';
        }
        payload += delays_.size();
        if (payload > 0xFFFFFFFFll)
            return failed(QStringLiteral("帧数据超过4GB，无法保存为EXE格式"));
        file_ = &file;
        char header[8];
        qToLittleEndian(kExePayloadMagic, header);
        qToLittleEndian(quint32(payload), header + 4);
        if (!writeWhole(file, player_.data(), player_.size()) || !writeWhole(file, kExeSeparator, kSeparatorSize)
            || !writeWhole(file, header, 8))
            return failed(file.errorString());
        map_ = store_.mapForReading();
        if (!map_ && store_.count() > 0)
            qCWarning(lcExport) << "the frame store cannot be mapped; its frames are read one by one";
        deflater_ = std::make_unique<DeflateToFile>(file, threads_, stop_);
        return true;
    }

    bool add(int n, ExePicture stored, qint32) override
    {
        const FrameRecord& r = store_.frame(n);
        const ExePicture picture =
            stored ? std::move(stored)
                   : (map_ && map_->holds(r.offset, r.length)
                          ? ExePicture(QByteArray::fromRawData(map_->data() + r.offset, qsizetype(r.length)))
                          : ExePicture());
        // Pictures go in as stored: only their structure is looked at, not decoded.
        if (!picture || picture->size() != r.length || !pictureIsWhole(*picture))
            return failed(unusableFrameText(n));
        if (!deflater_->add(*picture) || !deflater_->add(QByteArray(kFrameSeparator, kFrameSeparatorSize)))
            return failed(file_->errorString());
        return true;
    }

    bool finish() override
    {
        if (!deflater_->add(delays_) || !deflater_->finish())
            return failed(file_->errorString());
        deflater_.reset();
        QByteArray tail(kExeSeparator, kSeparatorSize);
        if (!sound_.tag.isEmpty())
            tail += sound_.tag + sound_.bytes + QByteArray(kExeSeparator, kSeparatorSize);
        tail += exePad();
        if (!writeWhole(*file_, tail))
            return failed(file_->errorString());
        // The file keeps these when it takes the name.
        if (!file_->setPermissions(file_->permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
            qCWarning(lcExport) << "the self-playing file cannot be made executable:" << file_->errorString();
        return true;
    }

    // The pieces still being compressed read the mapped store: the map stays until they end.
    void abandon() override
    {
        struct Left {
            std::shared_ptr<const ByteFileMap> map;
            std::unique_ptr<DeflateToFile> deflater; // goes first, waiting for its pieces
        };
        if (deflater_)
            runTask([left = Left{map_, std::move(deflater_)}]() mutable { left.deflater.reset(); });
    }

private:
    bool failed(const QString& why)
    {
        errorText = why;
        return false;
    }

    FrameStore& store_;
    const QByteArrayView player_;
    const ExeSound& sound_;
    const int threads_;
    const StopToken stop_;
    QSaveFile* file_ = nullptr;
    QByteArray delays_;
    std::shared_ptr<const ByteFileMap> map_;
    std::unique_ptr<DeflateToFile> deflater_;
};

} // namespace

WriteResult writeExeFile(FrameStore& store, QByteArrayView player, const ExeSound& sound, const QString& path,
                         const WriteHooks& hooks, QString* errorText, int compressingThreads)
{
    ExeSink sink(store, player, sound, compressingThreads, hooks.stop);
    return writeAnimation(store, sink, path, hooks, errorText);
}

std::optional<AnimationWrite> prepareExe(ExportHost& host, const SaveAnimationRequest& request)
{
    QString path;
    if (!askOutputFile(host, QStringLiteral("录像文件(*.exe)|*.exe"), QString(), path))
        return std::nullopt;
    const QString soundPath = chooseBranchSound(host, request, QStringLiteral("声音文件(*.mp3)|*.mp3"));
    // A new sound is the MP3 chosen; otherwise it is the recorded WAV.
    const QByteArray tag = request.newSound ? QByteArray("MP3") : QByteArray("WAV");
    FrameStore& store = host.frames().frameStore;
    return [&store, path, soundPath, tag](const WriteHooks& hooks, SaveFailure& failure) {
        ExeSound sound;
        if (!readBranchSound(
                soundPath,
                [&](const QByteArray& bytes) {
                    sound.tag = tag;
                    sound.bytes = bytes;
                    return true;
                },
                failure))
            return WriteResult::failed;
        return writeExeFile(store, playerProgram(), sound, path, hooks, &failure.reason);
    };
}
