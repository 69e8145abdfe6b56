// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the sound files an AVI, SWF or self-playing file is given: WAV by its
// chunks, MP3 by its frame headers, and the MP3 sound inside an FLV file. Every
// reader stays within the bytes it is given and refuses what it cannot use.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <vector>

// A WAV file's "fmt " chunk and the bytes of its "data" chunk.
struct WavSound {
    QByteArray format;     // the whole "fmt " chunk body, as it stands in the file
    quint16 formatTag = 0; // 1: PCM
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint32 bytesPerSecond = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
    QByteArray data; // the "data" chunk's bytes (cut at the file's real end)
};

// Walks the RIFF chunks within the file's real length. Nothing when the file is no
// WAV, lacks "fmt " or "data", or its format says no channel, rate or block size.
std::optional<WavSound> parseWav(const QByteArray& bytes);

// The MPEG audio frames of an MP3 file, found by their headers; an ID3v2 tag in front
// and bytes between frames are skipped.
struct Mp3Frame {
    qsizetype offset = 0;
    qsizetype length = 0;
};
struct Mp3Sound {
    int sampleRate = 0;
    int channels = 0;
    int samplesPerFrame = 0;      // 1152 (MPEG 1) or 576 (MPEG 2 and 2.5), layer III
    std::vector<Mp3Frame> frames; // all of the first frame's version, rate and channels
};

// Nothing when no layer III frame is found.
std::optional<Mp3Sound> parseMp3(const QByteArray& bytes);

// The MP3 bytes of an FLV file's audio tags; nothing when the file is no FLV or its
// sound is not MP3.
std::optional<QByteArray> mp3FromFlv(const QByteArray& bytes);
