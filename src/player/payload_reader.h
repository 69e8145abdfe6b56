// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a self-playing file: where its pieces lie, and the compressed payload
// inflated piece by piece (each frame's picture, then the delays text), so that
// playing starts before the whole payload is inflated.
//
// File: the player, "$#@*&$", the compressed block (0x033E0F0D, the payload's length,
// both 32-bit little-endian, then a zlib stream), "$#@*&$", an optional sound section
// ("MP3" or "WAV", the sound file, "$#@*&$"), the pad. The player's own bytes never
// hold the separator, so the first one ends the player.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>
#include <optional>

namespace player {

// What the player says about a file it cannot play.
inline constexpr char kFileError[] = "文件错误！";
inline constexpr char kPayloadError[] = "打开录像文件失败！";

// The payload may hold no more than this once inflated, and no one picture more than
// kMaxPicture: the length field says what the payload should hold, but is not trusted.
inline constexpr quint64 kMaxPayload = 0xFFFFFFFFull;
inline constexpr qsizetype kMaxPicture = qsizetype(512) << 20;

// "$#@*&$", made at run time so that the player's own bytes never hold it.
QByteArray exeSeparator();

struct Layout {
    QByteArrayView block; // the compressed block, header included
    QByteArray soundTag;  // "MP3", "WAV" or empty: no sound
    QByteArrayView sound; // the sound file's bytes
};

// Nothing when the file splits into two pieces or fewer ("文件错误！").
std::optional<Layout> findLayout(QByteArrayView file);

// The payload inflated piece by piece.
class PayloadStream {
public:
    enum class Piece { picture, delays, error };

    explicit PayloadStream(QByteArrayView block);
    ~PayloadStream();
    PayloadStream(const PayloadStream&) = delete;
    PayloadStream& operator=(const PayloadStream&) = delete;

    // The next picture's bytes; after the last one the delays text; then error.
    // A damaged block gives error at the point where it fails.
    Piece next(QByteArray& out);

private:
    bool inflateMore();

    struct Zlib;
    std::unique_ptr<Zlib> z_;
    QByteArrayView input_;
    quint64 declared_ = 0;
    quint64 inflated_ = 0;
    QByteArray pending_;
    qsizetype start_ = 0;    // first byte of pending_ not handed out
    qsizetype searched_ = 0; // pending_ before this holds no separator start
    bool ended_ = false;
    bool failed_ = false;
    bool delaysGiven_ = false;
};

struct PayloadInfo {
    int frames = 0;
    QList<int> delays; // one per frame, in milliseconds
};

// The delays text split at "|", one per frame: a missing or unreadable delay is
// taken as 100 ms, and none is below 0.
QList<int> pairDelays(const QByteArray& delaysText, int frames);

// Inflates the whole payload once, counting pictures. Nothing when it is damaged
// or holds no separator ("打开录像文件失败！").
std::optional<PayloadInfo> scanPayload(QByteArrayView block);

} // namespace player
