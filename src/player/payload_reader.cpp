// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/payload_reader.h"

#include <QtEndian>

#include <zlib.h>

namespace player {

namespace {

constexpr quint32 kMagic = 0x033E0F0D;
constexpr char kPictureSeparator[] = "#!%^&$!*";
constexpr qsizetype kPictureSeparatorSize = 8;
// Inflating adds room for this much at first, then as much as is held, up to the
// largest step: a small payload never costs a large buffer.
constexpr qsizetype kFirstInflateStep = qsizetype(4) << 10;
constexpr qsizetype kInflateStep = qsizetype(1) << 20;

} // namespace

QByteArray exeSeparator()
{
    // Each byte stored one above its value.
    const char shifted[] = {'$' + 1, '#' + 1, '@' + 1, '*' + 1, '&' + 1, '$' + 1};
    QByteArray out(6, '\0');
    volatile const char* in = shifted;
    for (int i = 0; i < 6; ++i)
        out[i] = char(in[i] - 1);
    return out;
}

std::optional<Layout> findLayout(QByteArrayView file)
{
    const QByteArray separator = exeSeparator();
    const qsizetype first = file.indexOf(separator);
    if (first < 0)
        return std::nullopt;
    const qsizetype last = file.lastIndexOf(separator);
    if (last == first)
        return std::nullopt;
    Layout layout;
    const qsizetype blockStart = first + separator.size();
    qsizetype blockEnd = last;
    // A sound section starts at a separator followed by its tag.
    for (const char* tag : {"MP3", "WAV"}) {
        const qsizetype at = file.sliced(0, last).indexOf(QByteArray(separator + tag), blockStart);
        if (at >= 0 && at < blockEnd) {
            blockEnd = at;
            layout.soundTag = tag;
        }
    }
    layout.block = file.sliced(blockStart, blockEnd - blockStart);
    if (!layout.soundTag.isEmpty()) {
        const qsizetype soundStart = blockEnd + separator.size() + 3;
        layout.sound = file.sliced(soundStart, last - soundStart);
    }
    return layout;
}

struct PayloadStream::Zlib {
    z_stream z{};
    bool open = false;
    ~Zlib()
    {
        if (open)
            inflateEnd(&z);
    }
};

PayloadStream::PayloadStream(QByteArrayView block) : z_(std::make_unique<Zlib>())
{
    if (block.size() < 8 || qFromLittleEndian<quint32>(block.data()) != kMagic) {
        failed_ = true;
        return;
    }
    declared_ = qFromLittleEndian<quint32>(block.data() + 4);
    input_ = block.sliced(8);
    z_->open = inflateInit(&z_->z) == Z_OK;
    failed_ = !z_->open;
}

PayloadStream::~PayloadStream() = default;

bool PayloadStream::inflateMore()
{
    if (ended_ || failed_)
        return false;
    // Drop what was handed out before growing the buffer.
    if (start_ > 0) {
        pending_.remove(0, start_);
        searched_ -= start_;
        start_ = 0;
    }
    const qsizetype before = pending_.size();
    // One byte more than the length field leaves is enough to see the payload overrun it.
    const quint64 left = declared_ - qMin(inflated_, declared_) + 1;
    const qsizetype step = qsizetype(qMin<quint64>(qBound(kFirstInflateStep, before, kInflateStep), left));
    pending_.resize(before + step);
    z_stream& z = z_->z;
    z.next_out = reinterpret_cast<Bytef*>(pending_.data() + before);
    z.avail_out = uInt(step);
    int rc = Z_OK;
    while (z.avail_out > 0 && rc == Z_OK) {
        if (z.avail_in == 0) {
            const qsizetype piece = qMin<qsizetype>(input_.size(), qsizetype(1) << 30);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input_.data()));
            z.avail_in = uInt(piece);
            input_ = input_.sliced(piece);
        }
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && input_.isEmpty())
            break; // the stream was cut off
    }
    const qsizetype made = step - qsizetype(z.avail_out);
    pending_.resize(before + made);
    inflated_ += quint64(made);
    if (rc == Z_STREAM_END)
        ended_ = true;
    else if (rc != Z_OK || made == 0)
        failed_ = true;
    if (inflated_ > declared_ || inflated_ > kMaxPayload || (ended_ && inflated_ != declared_))
        failed_ = true;
    return !failed_;
}

PayloadStream::Piece PayloadStream::next(QByteArray& out)
{
    while (!failed_ && !delaysGiven_) {
        const qsizetype at = QByteArrayView(pending_).indexOf(QByteArrayView(kPictureSeparator, kPictureSeparatorSize),
                                                              qMax(start_, searched_));
        if (at >= 0) {
            out = pending_.sliced(start_, at - start_);
            start_ = at + kPictureSeparatorSize;
            searched_ = start_;
            return Piece::picture;
        }
        searched_ = qMax(start_, pending_.size() - kPictureSeparatorSize + 1);
        if (pending_.size() - start_ > kMaxPicture) {
            failed_ = true;
            break;
        }
        if (ended_) {
            out = pending_.sliced(start_);
            delaysGiven_ = true;
            return Piece::delays;
        }
        inflateMore();
    }
    out.clear();
    return Piece::error;
}

QList<int> pairDelays(const QByteArray& delaysText, int frames)
{
    const QList<QByteArray> texts = delaysText.split('|');
    QList<int> delays;
    for (int k = 0; k < frames; ++k) {
        bool ok = false;
        const qlonglong value = k < texts.size() ? texts[k].trimmed().toLongLong(&ok) : 0;
        delays << (ok ? int(qBound(0LL, value, 0x7FFFFFFFLL)) : 100);
    }
    return delays;
}

std::optional<PayloadInfo> scanPayload(QByteArrayView block)
{
    PayloadStream stream(block);
    PayloadInfo info;
    QByteArray piece;
    for (;;) {
        switch (stream.next(piece)) {
        case PayloadStream::Piece::picture:
            ++info.frames;
            break;
        case PayloadStream::Piece::delays:
            if (info.frames == 0)
                return std::nullopt; // no separator at all
            info.delays = pairDelays(piece, info.frames);
            return info;
        case PayloadStream::Piece::error:
            return std::nullopt;
        }
    }
}

} // namespace player
