// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/exe_writer.h"

#include "core/core_state.h"
#include "core/frame_store.h"
#include "export/branch_steps.h"
#include "export/export_host.h"
#include "export/save_animation.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

namespace {

constexpr qint64 kSeparatorSize = 6;
// Large enough that a picture's bytes reach zlib in few calls.
constexpr qint64 kDeflateOut = 1 << 20;

// A zlib stream written to the file as it is made.
class DeflateToFile {
public:
    explicit DeflateToFile(QSaveFile& file) : file_(file), out_(kDeflateOut, '\0')
    {
        ok_ = deflateInit(&z_, Z_BEST_SPEED) == Z_OK;
        initialised_ = ok_;
    }
    ~DeflateToFile()
    {
        if (initialised_)
            deflateEnd(&z_);
    }
    bool add(const char* data, qint64 size) { return run(data, size, Z_NO_FLUSH); }
    bool finish() { return run(nullptr, 0, Z_FINISH); }

private:
    bool run(const char* data, qint64 size, int flush)
    {
        while (ok_) {
            // zlib counts in 32 bits: large pictures go in by pieces.
            const uInt piece = uInt(qMin<qint64>(size, 1 << 30));
            z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
            z_.avail_in = piece;
            const int f = piece == size ? flush : Z_NO_FLUSH;
            int rc;
            do {
                z_.next_out = reinterpret_cast<Bytef*>(out_.data());
                z_.avail_out = uInt(out_.size());
                rc = deflate(&z_, f);
                const qint64 made = out_.size() - z_.avail_out;
                if (rc == Z_STREAM_ERROR || file_.write(out_.constData(), made) != made)
                    return ok_ = false;
            } while (z_.avail_out == 0 || (f == Z_FINISH && rc != Z_STREAM_END));
            data += piece;
            size -= piece;
            if (size == 0)
                return true;
        }
        return false;
    }

    QSaveFile& file_;
    QByteArray out_;
    z_stream z_{};
    bool ok_ = false;
    bool initialised_ = false;
};

}  // namespace

QByteArray exePad()
{
    return QByteArray("PADDINGXXPADDING").repeated(82) + "PADDINGXXPAD";
}

WriteResult writeExeFile(FrameStore& store, QByteArrayView player, const ExeSound& sound, const QString& path,
                         const WriteHooks& hooks, QString* errorText)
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

    DeflateToFile deflater(file);
    for (int n = 1; n <= store.count(); ++n) {
        if (!hooks.carryOn()) {
            file.cancelWriting();
            return WriteResult::stopped;
        }
        const std::optional<QByteArray> picture = store.readFramePicture(n);
        if (!picture || picture->size() != store.frame(n).length)
            return writeFailed(QStringLiteral("frame %1 cannot be read").arg(n));
        if (!deflater.add(picture->constData(), picture->size()) || !deflater.add(kFrameSeparator, kFrameSeparatorSize))
            return writeFailed(file.errorString());
        hooks.done(n);
    }
    if (!deflater.add(delays.constData(), delays.size()) || !deflater.finish())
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
    const QString soundPath = chooseBranchSound(host, request, QStringLiteral("声音文件(*.mp3)|*.mp3"));
    if (!soundPath.isEmpty()) {
        QFile soundFile(soundPath);
        if (!soundFile.open(QIODevice::ReadOnly)) {
            refuseSound(host, soundPath);
            return;
        }
        // A new sound is the MP3 chosen; otherwise it is the recorded WAV.
        sound.tag = request.newSound ? QByteArray("MP3") : QByteArray("WAV");
        sound.bytes = soundFile.readAll();
    }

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
