// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/sound_files.h"

#include <QtEndian>

namespace {

quint32 le32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 be24(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2];
}

struct Mp3Header {
    int version = 0; // 3 MPEG 1, 2 MPEG 2, 0 MPEG 2.5
    int sampleRate = 0;
    int channels = 0;
    int samples = 0;
    qsizetype length = 0;
};

std::optional<Mp3Header> mp3Header(const QByteArray& bytes, qsizetype at)
{
    if (at + 4 > bytes.size())
        return std::nullopt;
    const quint32 h = qFromBigEndian<quint32>(bytes.constData() + at);
    if ((h & 0xFFE00000u) != 0xFFE00000u)
        return std::nullopt;
    const int version = int((h >> 19) & 3);
    const int layer = int((h >> 17) & 3);
    const int bitrateIndex = int((h >> 12) & 15);
    const int rateIndex = int((h >> 10) & 3);
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static constexpr int kBitrates[2][15] = {
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},     // MPEG 2, 2.5
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}, // MPEG 1
    };
    static constexpr int kRates[4][3] = {{11025, 12000, 8000}, {}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    Mp3Header out;
    out.version = version;
    out.sampleRate = kRates[version][rateIndex];
    out.channels = ((h >> 6) & 3) == 3 ? 1 : 2;
    const bool mpeg1 = version == 3;
    out.samples = mpeg1 ? 1152 : 576;
    const int bitrate = kBitrates[mpeg1 ? 1 : 0][bitrateIndex] * 1000;
    out.length = qsizetype((mpeg1 ? 144 : 72) * qint64(bitrate) / out.sampleRate) + qsizetype((h >> 9) & 1);
    return out;
}

} // namespace

std::optional<WavSound> parseWav(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    // The RIFF size may promise more than the file holds, or less: the real end is the
    // smaller of the two.
    const qint64 riffEnd = qMin<qint64>(qint64(le32(bytes, 4)) + 8, bytes.size());
    WavSound wav;
    bool haveFormat = false, haveData = false;
    qint64 at = 12;
    while (at + 8 <= riffEnd && !(haveFormat && haveData)) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = le32(bytes, at + 4);
        const qint64 body = at + 8;
        const qint64 available = qMin(size, riffEnd - body);
        if (id == "fmt " && !haveFormat) {
            if (available < 16 || available < size)
                return std::nullopt;
            wav.format = bytes.mid(body, size);
            wav.formatTag = le16(bytes, body);
            wav.channels = le16(bytes, body + 2);
            wav.sampleRate = le32(bytes, body + 4);
            wav.bytesPerSecond = le32(bytes, body + 8);
            wav.blockAlign = le16(bytes, body + 12);
            wav.bitsPerSample = le16(bytes, body + 14);
            haveFormat = true;
        } else if (id == "data" && !haveData) {
            wav.data = bytes.mid(body, available);
            haveData = true;
        }
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData || wav.channels == 0 || wav.sampleRate == 0 || wav.blockAlign == 0
        || wav.bytesPerSecond == 0)
        return std::nullopt;
    // Whole blocks only.
    wav.data.truncate(wav.data.size() - wav.data.size() % wav.blockAlign);
    return wav;
}

std::optional<Mp3Sound> parseMp3(const QByteArray& bytes)
{
    qsizetype at = 0;
    if (bytes.size() >= 10 && bytes.startsWith("ID3")) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
        const qsizetype size = (qsizetype(p[6] & 0x7f) << 21) | (qsizetype(p[7] & 0x7f) << 14)
                               | (qsizetype(p[8] & 0x7f) << 7) | qsizetype(p[9] & 0x7f);
        at = 10 + size + ((p[5] & 0x10) ? 10 : 0);
    }
    Mp3Sound sound;
    std::optional<Mp3Header> first;
    while (at + 4 <= bytes.size()) {
        const std::optional<Mp3Header> h = mp3Header(bytes, at);
        // A frame counts when it fits and the next one follows it (or the file ends).
        const bool fits = h && h->length >= 4 && at + h->length <= bytes.size();
        const bool chained = fits && (at + h->length + 4 > bytes.size() || mp3Header(bytes, at + h->length));
        const bool same = h
                          && (!first
                              || (h->version == first->version && h->sampleRate == first->sampleRate
                                  && h->channels == first->channels));
        if (!chained || !same) {
            ++at;
            continue;
        }
        if (!first) {
            first = h;
            sound.sampleRate = h->sampleRate;
            sound.channels = h->channels;
            sound.samplesPerFrame = h->samples;
        }
        sound.frames.push_back({at, h->length});
        at += h->length;
    }
    if (sound.frames.empty())
        return std::nullopt;
    return sound;
}

std::optional<QByteArray> mp3FromFlv(const QByteArray& bytes)
{
    if (bytes.size() < 9 || !bytes.startsWith("FLV"))
        return std::nullopt;
    qint64 at = qFromBigEndian<quint32>(bytes.constData() + 5);
    QByteArray mp3;
    // Each tag: the previous tag's size (4), type (1), data size (3), time (4), stream (3).
    while (at + 15 <= bytes.size()) {
        const int type = uchar(bytes[at + 4]) & 0x1f;
        const qint64 size = be24(bytes, at + 5);
        const qint64 data = at + 15;
        if (data + size > bytes.size())
            break; // a cut-off last tag
        if (type == 8 && size >= 1) {
            const int format = uchar(bytes[data]) >> 4;
            if (format != 2 && format != 14)
                return std::nullopt; // not MP3
            mp3.append(bytes.constData() + data + 1, size - 1);
        }
        at = data + size;
    }
    if (mp3.isEmpty())
        return std::nullopt;
    return mp3;
}
