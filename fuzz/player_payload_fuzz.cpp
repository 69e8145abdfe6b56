// SPDX-License-Identifier: GPL-3.0-or-later
// The player's reader on arbitrary file bytes: finding the pieces, counting the
// payload and streaming it must stay within the input and never crash. Streaming
// must see the same pictures the count saw.
#include "player/payload_reader.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Files up to this size: a block of many pieces, and pieces that inflate to megabytes.
constexpr size_t kMaxInput = 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<player::Layout> layout = player::findLayout(file);
    if (!layout)
        return 0;
    const std::optional<player::PayloadInfo> info = player::scanPayload(layout->block);
    player::PayloadStream stream(layout->block);
    QByteArray piece;
    int pictures = 0;
    player::PayloadStream::Piece kind;
    while ((kind = stream.next(piece)) == player::PayloadStream::Piece::picture)
        ++pictures;
    if (info
        && (pictures != info->frames || kind != player::PayloadStream::Piece::delays
            || info->delays.size() != info->frames))
        abort();
    return 0;
}
