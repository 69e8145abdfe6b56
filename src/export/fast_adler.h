// SPDX-License-Identifier: GPL-3.0-or-later
// Adler-32 as zlib's adler32() works it out, on SSSE3 when the processor has it
// (nearly twice as fast on large pictures).
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t fastAdler32(uint32_t adler, const unsigned char* data, size_t size);
