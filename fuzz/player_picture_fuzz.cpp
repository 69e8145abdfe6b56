// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of a self-playing file as its player shows them: the input is the payload
// (pictures, each followed by "#!%^&$!*", then the delays), compressed here into the
// file's block, streamed piece by piece and each picture decoded with the checked
// decoding the player uses. A picture it accepts is never larger than the limits.
#include "codec/picture_decode.h"
#include "player/payload_reader.h"

#include "fuzz_application.h"

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kMaxInput = 1024 * 1024;

// The block as the file holds it: magic, the payload's length, the zlib stream.
QByteArray blockOf(const uint8_t* data, size_t size)
{
    // The fastest, smallest deflate: the payload's bytes matter here, not how well they pack.
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 9, 1, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    const uLong bound = deflateBound(&z, uLong(size));
    QByteArray block(8 + qsizetype(bound), '\0');
    qToLittleEndian<quint32>(0x033E0F0D, block.data());
    qToLittleEndian<quint32>(quint32(size), block.data() + 4);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(block.data() + 8);
    z.avail_out = uInt(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        std::abort();
    block.resize(8 + qsizetype(z.total_out));
    deflateEnd(&z);
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    ensureFuzzApplication();
    const QByteArray block = blockOf(data, size);
    player::PayloadStream stream(block);
    QByteArray piece;
    while (stream.next(piece) == player::PayloadStream::Piece::picture) {
        const std::optional<QImage> image = decodePictureChecked(piece, nullptr);
        if (image && (image->isNull() || qint64(image->width()) * image->height() > kMaxPicturePixels))
            std::abort();
    }
    return 0;
}
