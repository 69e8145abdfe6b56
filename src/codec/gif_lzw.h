// SPDX-License-Identifier: GPL-3.0-or-later
// GIF's LZW coding of palette indices: the frame's image data as the file stores it,
// and what it costs, for choosing between ways of storing a frame.
#pragma once

#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gifcoding {

// The number of bits GIF's LZW coding gives these indices: an estimate good for
// comparing two ways of storing the same frame.
size_t lzwCodeBits(const std::vector<GifPixelType>& data, int bits, const std::vector<GifPixelType>* either = nullptr);

// The smallest LZW code size (2..8) that holds every index of `data`.
int minimumCodeSize(const std::vector<GifPixelType>& data, const std::vector<GifPixelType>* either = nullptr);

// The code size for `data` with its alternatives `either` (empty: none): the one
// minimumCodeSize() gives, or a smaller one that every pixel fits by one of its two
// indices when that codes shorter, `data` and `either` then rewritten to fit it.
int narrowestCodeSize(std::vector<GifPixelType>& data, std::vector<GifPixelType>& either);

// A frame's image data as GIF stores it after the image descriptor: the code
// size byte, the LZW codes of `data` (pixels in stored row order) in sub-blocks
// of at most 255 bytes, and the block terminator.
std::vector<uint8_t> lzwEncode(const std::vector<GifPixelType>& data, int minCodeSize,
                               const std::vector<GifPixelType>* either = nullptr);
// The same, a long frame coded in parts on every core, each part starting a new
// code table (and kept or cleared when full, whichever is shorter there). The
// bytes depend only on `data`.
std::vector<uint8_t> lzwEncodeSpread(const std::vector<GifPixelType>& data, int minCodeSize,
                                     const std::vector<GifPixelType>* either = nullptr);

} // namespace gifcoding
