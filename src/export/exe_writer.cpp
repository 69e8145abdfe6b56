// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/exe_writer.h"

#include "core/core_state.h"
#include "core/frame_store.h"
#include "export/branch_steps.h"
#include "export/export_host.h"
#include "export/fast_adler.h"
#include "export/save_animation.h"
#include "platform/byte_file.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <chrono>
#include <deque>
#include <future>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kSeparatorSize = 6;
// Input bytes each worker compresses at a time: large enough that starting a piece
// costs little, small enough that every thread has work on a short recording.
constexpr qsizetype kDeflatePiece = qsizetype(4) << 20;
// A piece whose start compresses to more than this share of its size is stored.
constexpr uLong kStoreAbovePercent = 95;

// A stretch of bytes that shares its owner's buffer instead of copying it.
struct Span {
    QByteArray owner;
    qsizetype from = 0;
    qsizetype size = 0;
};

struct DeflatedPiece {
    QByteArray bytes;       // raw deflate, ending on a byte boundary unless `last`
    uLong adler = 1;        // Adler-32 of the piece's input
    qint64 inputSize = 0;
    bool ok = false;
};

// One piece of the stream, compressed on its own. A piece that is not the last ends
// with a sync flush (an empty stored block), so pieces laid end to end make one
// valid deflate stream.
DeflatedPiece deflatePiece(const std::vector<Span>& spans, bool last)
{
    DeflatedPiece out;
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return out;
    qint64 total = 0;
    for (const Span& s : spans)
        total += s.size;
    // Room for every byte stored (5 bytes a block of at most 64 KiB) with the flush's
    // empty block and the final block's end: deflate never needs more.
    out.bytes.resize(qsizetype(total + total / 1024 + 1024));
    z.next_out = reinterpret_cast<Bytef*>(out.bytes.data());
    z.avail_out = uInt(out.bytes.size());
    out.ok = true;
    bool storing = false;
    // A slice at a time, so that deflate finds in the cache what the checksum just read.
    constexpr qsizetype kSlice = qsizetype(256) << 10;
    for (size_t i = 0; i < spans.size() && out.ok; ++i) {
        const Span& s = spans[i];
        const auto* data = reinterpret_cast<const Bytef*>(s.owner.constData() + s.from);
        for (qsizetype at = 0; at < s.size && out.ok; at += kSlice) {
            const uInt take = uInt(qMin(kSlice, s.size - at));
            out.adler = fastAdler32(uint32_t(out.adler), data + at, take);
            z.next_in = const_cast<Bytef*>(data + at);
            z.avail_in = take;
            out.ok = deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
            // Pictures that are compressed already (JPEG, PNG) hardly shrink: after the
            // piece's first slice shows that, the rest goes in stored, at copying speed.
            if (out.ok && !storing && z.total_in >= uLong(kSlice) && z.total_out * 100 > z.total_in * kStoreAbovePercent) {
                out.ok = deflateParams(&z, Z_NO_COMPRESSION, Z_DEFAULT_STRATEGY) == Z_OK;
                storing = true;
            }
        }
    }
    if (out.ok) {
        const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        out.ok = (last ? rc == Z_STREAM_END : rc == Z_OK) && z.avail_out > 0;
    }
    out.bytes.resize(qsizetype(z.total_out));
    out.inputSize = total;
    deflateEnd(&z);
    return out;
}

uLong adlerOf(const std::vector<Span>& spans)
{
    uLong adler = 1;
    for (const Span& s : spans)
        adler = fastAdler32(uint32_t(adler), reinterpret_cast<const unsigned char*>(s.owner.constData() + s.from), size_t(s.size));
    return adler;
}

// A zlib stream written to the file as it is made, its pieces compressed on as many
// threads as the machine has and written in order. When every thread is busy the next
// piece waits for the oldest to be written, so the file is the same however busy the
// machine is. With no thread at all every piece goes in stored (deflate's uncompressed
// blocks).
class DeflateToFile {
public:
    DeflateToFile(QSaveFile& file, int threads)
        : file_(file), threads_(threads < 0 ? qBound(2u, std::thread::hardware_concurrency(), 16u) : size_t(threads))
    {
        // CMF 0x78 (deflate, 32K window), FLG 0x01: the header of the fastest level.
        ok_ = file_.write("\x78\x01", 2) == 2;
    }
    ~DeflateToFile()
    {
        for (Piece& p : queue_)
            if (p.compressed.valid())
                p.compressed.wait();
        for (auto& a : adlers_)
            a.first.wait();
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
        combineAdlers(true);
        char trailer[4];
        qToBigEndian(quint32(adler_), trailer);
        return ok_ && file_.write(trailer, 4) == 4;
    }

private:
    struct Piece {
        std::future<DeflatedPiece> compressed;  // not valid: the piece goes in stored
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
            piece.compressed = std::async(std::launch::async, deflatePiece, std::move(spans_), last);
        }
        queue_.push_back(std::move(piece));
        spans_.clear();
        gathered_ = 0;
        // Stored pieces wait behind compressed ones; their pictures are held meanwhile.
        while (ok_ && queue_.size() > kMostWaiting)
            writeOldest();
    }
    static bool isReady(const Piece& p)
    {
        return !p.compressed.valid() || p.compressed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    size_t compressing() const
    {
        size_t n = 0;
        for (const Piece& p : queue_)
            n += p.compressed.valid() ? 1 : 0;
        return n;
    }
    void writeOldest()
    {
        Piece p = std::move(queue_.front());
        queue_.pop_front();
        if (!p.compressed.valid()) {
            writeStored(std::move(p.stored), p.last);
            return;
        }
        const DeflatedPiece piece = p.compressed.get();
        ok_ = ok_ && piece.ok && file_.write(piece.bytes) == piece.bytes.size();
        writeBehind_.wrote(piece.bytes.size());
        std::promise<uLong> adler;
        adler.set_value(piece.adler);
        adlers_.push_back({adler.get_future(), piece.inputSize});
        combineAdlers(false);
    }
    // The stream's Adler-32 from its pieces', in order: those of stored pieces are
    // worked out on other threads, so as not to hold up the writing.
    void combineAdlers(bool all)
    {
        while (!adlers_.empty() &&
               (all || adlers_.front().first.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
            adler_ = adler32_combine(adler_, adlers_.front().first.get(), z_off_t(adlers_.front().second));
            adlers_.pop_front();
        }
    }
    // Stored blocks of up to 65,535 bytes, each a byte of its type, its length and
    // the length's complement, then the bytes.
    void writeStored(std::vector<Span> spans, bool last)
    {
        qint64 total = 0;
        for (const Span& s : spans)
            total += s.size;
        const auto header = [this](bool final, qsizetype size) {
            char h[5];
            h[0] = char(final ? 1 : 0);
            qToLittleEndian<quint16>(quint16(size), h + 1);
            qToLittleEndian<quint16>(quint16(~quint16(size)), h + 3);
            ok_ = ok_ && file_.write(h, 5) == 5;
        };
        // A block never spans two spans: the blocks follow the spans' own bytes.
        qint64 left = total;
        for (const Span& s : spans) {
            for (qsizetype at = 0; at < s.size && ok_;) {
                const qsizetype take = qMin<qsizetype>(s.size - at, 0xFFFF);
                left -= take;
                header(last && left == 0, take);
                ok_ = ok_ && file_.write(s.owner.constData() + s.from + at, take) == take;
                at += take;
            }
        }
        if (total == 0 && last)
            header(true, 0);
        adlers_.push_back({std::async(std::launch::async, adlerOf, std::move(spans)), total});
        combineAdlers(false);
    }

    static constexpr size_t kMostWaiting = 32;
    QSaveFile& file_;
    WriteBehind writeBehind_{file_.handle()};
    const size_t threads_;
    std::vector<Span> spans_;
    qsizetype gathered_ = 0;
    std::deque<Piece> queue_;
    std::deque<std::pair<std::future<uLong>, qint64>> adlers_;
    uLong adler_ = 1;
    bool ok_ = false;
};

}  // namespace

QByteArray exePad()
{
    return QByteArray("PADDINGXXPADDING").repeated(82) + "PADDINGXXPAD";
}

WriteResult writeExeFile(FrameStore& store, QByteArrayView player, const ExeSound& sound, const QString& path,
                         const WriteHooks& hooks, QString* errorText, int compressingThreads)
{
    const auto failed = [&](const QString& why) {
        if (errorText)
            *errorText = why;
        return WriteResult::failed;
    };
    if (player.isEmpty())
        return failed(QStringLiteral("no player program"));
    if (store.path().isEmpty() || !QFileInfo(store.path()).isFile())
        return failed(QStringLiteral("the frame store file is missing"));
    QByteArray delays;
    qint64 payload = 0;
    for (const FrameRecord& r : store.frameList()) {
        if (r.unreadable)
            return failed(QStringLiteral("a frame cannot be read"));
        payload += r.length + kFrameSeparatorSize;
        delays += QByteArray::number(r.delayMs) + '|';
    }
    payload += delays.size();
    if (payload > 0xFFFFFFFFll)
        return failed(QStringLiteral("the payload would pass 4 GiB"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    const auto writeFailed = [&](const QString& why) {
        file.cancelWriting();
        return failed(why);
    };
    char header[8];
    qToLittleEndian(kExePayloadMagic, header);
    qToLittleEndian(quint32(payload), header + 4);
    if (file.write(player.data(), player.size()) != player.size() || file.write(kExeSeparator, kSeparatorSize) != kSeparatorSize ||
        file.write(header, 8) != 8)
        return writeFailed(file.errorString());

    // Pictures are compressed straight from the mapped store, read by the threads that
    // compress them; without a map each is read here.
    const std::shared_ptr<const ByteFileMap> map = store.mapForReading();
    if (!map && store.count() > 0)
        qCWarning(lcExport) << "the frame store cannot be mapped; its frames are read one by one";
    DeflateToFile deflater(file, compressingThreads);
    const QByteArray separator(kFrameSeparator, kFrameSeparatorSize);
    for (int n = 1; n <= store.count(); ++n) {
        if (!hooks.carryOn()) {
            file.cancelWriting();
            return WriteResult::stopped;
        }
        const FrameRecord& r = store.frame(n);
        const std::optional<QByteArray> picture = map && map->holds(r.offset, r.length)
                                                      ? QByteArray::fromRawData(map->data() + r.offset, r.length)
                                                      : store.readFramePicture(n);
        if (!picture || picture->size() != r.length)
            return writeFailed(QStringLiteral("frame %1 cannot be read").arg(n));
        if (!deflater.add(*picture) || !deflater.add(separator))
            return writeFailed(file.errorString());
        hooks.done(n);
    }
    if (!deflater.add(delays) || !deflater.finish())
        return writeFailed(file.errorString());

    QByteArray tail(kExeSeparator, kSeparatorSize);
    if (!sound.tag.isEmpty())
        tail += sound.tag + sound.bytes + QByteArray(kExeSeparator, kSeparatorSize);
    tail += exePad();
    if (file.write(tail) != tail.size() || !file.commit())
        return writeFailed(file.errorString());
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return WriteResult::saved;
}

void saveExe(ExportHost& host, const SaveAnimationRequest& request)
{
    CoreGlobals& core = host.core();
    QString path;
    if (!askOutputFile(host, QStringLiteral("录像文件(*.exe)|*.exe"), QString(), path))
        return;
    ExeSound sound;
    if (!readBranchSound(host, request, QStringLiteral("声音文件(*.mp3)|*.mp3"), [&](const QByteArray& bytes) {
            // A new sound is the MP3 chosen; otherwise it is the recorded WAV.
            sound.tag = request.newSound ? QByteArray("MP3") : QByteArray("WAV");
            sound.bytes = bytes;
            return true;
        }))
        return;

    const int count = core.frameStore.count();
    host.setProgressMaximum(count);
    QString error;
    WriteResult result;
    {
        const FlagGuard busy(core.longLoopRunning);
        result = writeExeFile(core.frameStore, playerProgram(), sound, path,
                              windowWriteHooks(host, [&host](int done) { host.setProgress(done); }), &error);
    }
    reportWrite(host, result, error);
}
