// SPDX-License-Identifier: GPL-3.0-or-later
// BMP bytes from outside (the add-picture dialog reads user files): reading any pixel
// must stay inside the bytes and never crash. The first 8 bytes choose the pixel.
#include "board/bmp_pixel.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kMaxInput = 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8 || size > kMaxInput)
        return 0;
    qint32 x = 0;
    qint32 y = 0;
    std::memcpy(&x, data, 4);
    std::memcpy(&y, data + 4, 4);
    // A copy of exactly the remaining bytes, so ASan sees any read past them.
    const QByteArray bytes(reinterpret_cast<const char*>(data + 8), qsizetype(size - 8));
    const qint32 colour = readBmpPixel(bytes, x, y);
    if (colour < -1 || colour > 0xFFFFFF)
        __builtin_trap();
    (void)readBmpPixel(bytes, 0, 0);
    return 0;
}
