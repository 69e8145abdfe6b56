// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/fast_adler.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAMBERLY_ADLER_SSSE3 1
#endif

namespace {

constexpr uint32_t kBase = 65521;
// Most bytes before the sums must be reduced so that 32 bits still hold them.
constexpr size_t kMostBytes = 5552;

#ifdef TAMBERLY_ADLER_SSSE3
// 32 bytes a step: s1 gains their sum; s2 gains 32 times s1 before the step plus
// the bytes weighted 32, 31, ... 1.
__attribute__((target("ssse3"))) uint32_t adlerSsse3(uint32_t adler, const unsigned char* data, size_t size)
{
    uint32_t s1 = adler & 0xffff, s2 = adler >> 16;
    const __m128i weightsHigh = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i weightsLow = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    size_t steps = size / 32;
    while (steps > 0) {
        const size_t n = steps < kMostBytes / 32 ? steps : kMostBytes / 32;
        steps -= n;
        size -= n * 32;
        __m128i before = _mm_cvtsi32_si128(int(s1 * uint32_t(n))); // s1 at the start of each step, summed
        __m128i sum1 = zero;
        __m128i sum2 = _mm_cvtsi32_si128(int(s2));
        for (size_t k = 0; k < n; ++k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
            before = _mm_add_epi32(before, sum1);
            sum1 = _mm_add_epi32(sum1, _mm_add_epi32(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(a, weightsHigh), ones));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(b, weightsLow), ones));
            data += 32;
        }
        sum2 = _mm_add_epi32(sum2, _mm_slli_epi32(before, 5));
        // Horizontal sums: sum1 has its bytes' sums in lanes 0 and 2.
        sum1 = _mm_add_epi32(sum1, _mm_shuffle_epi32(sum1, _MM_SHUFFLE(1, 0, 3, 2)));
        sum2 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, _MM_SHUFFLE(1, 0, 3, 2)));
        sum2 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, _MM_SHUFFLE(2, 3, 0, 1)));
        s1 = (s1 + uint32_t(_mm_cvtsi128_si32(sum1))) % kBase;
        s2 = uint32_t(_mm_cvtsi128_si32(sum2)) % kBase;
    }
    return uLong(adler32((s2 << 16) | s1, data, uInt(size)));
}
#endif

} // namespace

uint32_t fastAdler32(uint32_t adler, const unsigned char* data, size_t size)
{
#ifdef TAMBERLY_ADLER_SSSE3
    if (__builtin_cpu_supports("ssse3"))
        return adlerSsse3(adler, data, size);
#endif
    uLong out = adler;
    while (size > 0) {
        const uInt take = size > (uInt(1) << 30) ? (uInt(1) << 30) : uInt(size);
        out = adler32(out, data, take);
        data += take;
        size -= take;
    }
    return uint32_t(out);
}
