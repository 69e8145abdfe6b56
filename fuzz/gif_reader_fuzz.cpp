// SPDX-License-Identifier: GPL-3.0-or-later
// GIF files from outside: decoding and composing every frame must refuse damage and
// oversized files cleanly.
#include "codec/gif_reader.h"

#include "fuzz_application.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kMaxInput = 256 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    ensureFuzzApplication();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // Small limits keep each input fast; the checks are the same as with the real ones.
    GifReadLimits limits;
    limits.maxFrames = 64;
    limits.maxSide = 1024;
    limits.maxTotalPixels = 4 * 1024 * 1024;
    int frames = 0;
    QSize screen;
    const GifReadResult result = readGifFrames(
        bytes,
        [&](const QImage& frame, int delay) {
            if (frames == 0)
                screen = frame.size();
            if (frame.size() != screen || frame.format() != QImage::Format_ARGB32 || delay < 0)
                std::abort();
            ++frames;
            return true;
        },
        limits);
    if (result.ok && (frames != result.frames || frames < 1 || screen != result.screen))
        std::abort();
    return 0;
}
