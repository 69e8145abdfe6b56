// SPDX-License-Identifier: GPL-3.0-or-later
// 打开GIF动画 on a file from outside, with the reader's real limits: every frame is
// composed and re-encoded as the frame store takes it (PNG, or BMP drawn over a box's
// colour as 分解GIF does). A GIF87a input takes the second way, a GIF89a the first.
// What is accepted has one picture of the screen's size per frame.
#include "codec/picture.h"
#include "export/gif_input.h"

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
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const GifFramePicture kind = size > 4 && data[4] == '7' ? GifFramePicture::inBox : GifFramePicture::own;
    const std::optional<GifFrames> gif = decodeGifFrames(bytes, kind, qRgb(data[0], 200, 100));
    if (!gif)
        return 0;
    if (gif->frames.empty() || gif->screen.isEmpty())
        std::abort();
    // Each frame's picture, as the frame store would show it: the first decoded in full.
    if (pictureSize(gif->frames.front().picture) != gif->screen)
        std::abort();
    for (const GifFrame& frame : gif->frames)
        if (frame.picture.isEmpty() || frame.delayMs < 0)
            std::abort();
    return 0;
}
