// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/gif_lzw.h"

#include "codec/gif_frame_coding.h"
#include "codec/gif_large_frame.h"
#include "platform/executor.h"

#include <algorithm>

namespace gifcoding {

namespace {

// GIF's LZW coding of `data` with codes starting at minCodeSize + 1 bits; `put`
// gets each code and its width. A full table is cleared at once, or, with
// `keepFullTable`, kept while it codes at least as well as it did while filling.
// Noisy (dithered) pictures favour the first, flat ones with repeating shapes the
// second. A part of a longer stream (`part`) starts without the clear code the
// part before it ended with, and ends with a clear code instead of the end code.
struct LzwPart {
    bool first = true;
    bool last = true;
};
// How the pixels are cut into the table's strings, one code each.
enum class LzwCut {
    // Each string as long as the table has it.
    Longest,
    // A string one pixel short of that where the string after it then reaches
    // further by more than one pixel. The decoder adds an entry for every code, so
    // the entry for the longer string is then made a second time and never used:
    // the string after has to gain more than the pixel given up.
    ReachFurther,
};
// One string of the table taken from the pixels: how many it covers, and its code.
struct LzwString {
    size_t length = 0;
    uint16_t code = 0;
};

// The coder's state through one run: the table, the strings looked ahead at, and how
// well the table codes. lzwRun below takes its steps.
struct LzwCoder {
    static constexpr uint32_t kSlots = 8192;
    static constexpr int kMaxCode = 4096;
    static constexpr size_t kWindow = 4096; // pixels between looks at a full table

    LzwCoder(const GifPixelType* data, const GifPixelType* either, size_t size, int minCodeSize, LzwCut cut)
        : data(data), either(either), size(size), minCodeSize(minCodeSize), clear(1 << minCodeSize), cut(cut),
          next(clear + 2), codeSize(minCodeSize + 1), ahead(cut == LzwCut::ReachFurther ? kMaxCode + 1 : 0),
          aheadShort(ahead.size())
    {
    }

    // The slot of `key` in the table: where it is, or the empty slot it would go to.
    uint32_t slotOf(uint32_t key) const
    {
        uint32_t slot = (key * 2654435761u) >> 19;
        while (table[slot] != 0 && table[slot] >> 12 != key)
            slot = (slot + 1) & (kSlots - 1);
        return slot;
    }

    // The code of the string `prefix` followed by the pixel at `i`, -1 when the table
    // has none; a pixel that may take either index tries its other one too.
    int extended(uint32_t prefix, size_t i) const
    {
        if (const uint32_t own = table[slotOf(prefix << 8 | data[i])])
            return int(own & 0xFFF);
        if (either && either[i] != data[i])
            if (const uint32_t other = table[slotOf(prefix << 8 | either[i])])
                return int(other & 0xFFF);
        return -1;
    }

    // The longest string the table has from `from` on: its length, and the code of
    // each of its beginnings in `codesOut` (when given).
    size_t longest(size_t from, uint16_t* codesOut) const
    {
        uint32_t code = data[from];
        size_t length = 1;
        if (codesOut)
            codesOut[0] = uint16_t(code);
        for (int next; from + length < size && (next = extended(code, from + length)) >= 0; ++length) {
            code = uint32_t(next);
            if (codesOut)
                codesOut[length] = uint16_t(code);
        }
        return length;
    }

    // The string taken at `i`: the longest there, or, cut to reach further, one pixel
    // shorter where the string after it then goes further.
    LzwString take(size_t i)
    {
        size_t length = knownAt == i ? knownLength : longest(i, codes.data());
        knownAt = SIZE_MAX;
        const uint16_t* taken = codes.data();
        if (cut == LzwCut::ReachFurther && length > 1 && i + length < size)
            taken = lookAhead(i, length);
        return LzwString{length, taken[length - 1]};
    }

    // Shortens the string at `i` of `length` by a pixel when the one after then reaches
    // further; the string after is kept in `codes` for the next round. The codes of
    // the string taken.
    const uint16_t* lookAhead(size_t i, size_t& length)
    {
        const size_t reach = longest(i + length, ahead.data());
        const size_t shortReach = longest(i + length - 1, aheadShort.data());
        std::vector<uint16_t>* nextCodes = &ahead;
        knownLength = reach;
        if (length - 1 + shortReach > length + reach + 1) {
            --length;
            nextCodes = &aheadShort;
            knownLength = shortReach;
        }
        std::swap(codes, *nextCodes);
        knownAt = i + length;
        return nextCodes->data();
    }

    // The decoder's next entry after `code`, with the next string at `i`: this string
    // and the first pixel of the next.
    void addEntry(uint16_t code, size_t i)
    {
        // A string one pixel short makes one the table has already; it keeps the first.
        uint32_t& entry = table[slotOf(uint32_t(code) << 8 | data[i])];
        if (entry == 0) {
            entry = (uint32_t(code) << 8 | data[i]) << 12 | uint32_t(next);
            // The string looked ahead at may now go on from this one.
            if (knownAt == i
                && std::find(codes.begin(), codes.begin() + qsizetype(knownLength), code)
                       != codes.begin() + qsizetype(knownLength))
                knownAt = SIZE_MAX;
        }
        tableBits += size_t(codeSize);
        if (next == (1 << codeSize) && codeSize < 12)
            ++codeSize;
        ++next;
        windowStart = i;
        windowBits = 0;
        if (next == kMaxCode)
            fillBitsPerPixel = double(tableBits) / double(i - tableStart);
    }

    // With the table full and kept, after a code ending at `i`: true when a new table
    // would code about as well as this one did while it filled.
    bool fullTableSpent(size_t i)
    {
        windowBits += size_t(codeSize);
        if (i - windowStart < kWindow)
            return false;
        const bool spent = double(windowBits) > fillBitsPerPixel * double(i - windowStart);
        windowStart = i;
        windowBits = 0;
        return spent;
    }

    // Starts the table again at `at`, once the clear code is out.
    void restart(size_t at)
    {
        knownAt = SIZE_MAX;
        std::fill(table.begin(), table.end(), 0u);
        next = clear + 2;
        codeSize = minCodeSize + 1;
        tableStart = at;
        tableBits = 0;
    }

    // The width of the last code: the decoder widens its codes one entry late.
    int endCodeSize() const
    {
        return next < kMaxCode && next == (1 << codeSize) && codeSize < 12 ? codeSize + 1 : codeSize;
    }

    const GifPixelType* const data;
    const GifPixelType* const either;
    const size_t size;
    const int minCodeSize;
    const int clear;
    const LzwCut cut;
    // The table's strings by their prefix's code and last pixel (a 20-bit key), each
    // slot the key and the string's code in one word: small enough to stay in the
    // nearest cache. 0 is an empty slot (no string has code 0).
    std::vector<uint32_t> table = std::vector<uint32_t>(kSlots, 0);
    std::vector<uint16_t> codes = std::vector<uint16_t>(kMaxCode + 1); // of the string taken next
    int next;
    int codeSize;
    size_t windowStart = 0, windowBits = 0;
    size_t tableStart = 0, tableBits = 0; // since the table was last started
    double fillBitsPerPixel = 0;
    // The strings looked ahead at: the one taken next is kept in `codes` for the
    // next round (from `knownAt`), unless the table has changed what it finds there.
    std::vector<uint16_t> ahead, aheadShort;
    size_t knownAt = SIZE_MAX, knownLength = 0;
};

template <typename Emit>
void lzwRun(const GifPixelType* data, const GifPixelType* either, size_t size, int minCodeSize, bool keepFullTable,
            LzwCut cut, Emit&& put, LzwPart part = {})
{
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    if (part.first)
        put(clear, minCodeSize + 1);
    if (size == 0) {
        put(part.last ? end : clear, minCodeSize + 1);
        return;
    }
    LzwCoder coder(data, either, size, minCodeSize, cut);
    for (size_t i = 0;;) {
        const LzwString taken = coder.take(i);
        put(taken.code, coder.codeSize);
        i += taken.length;
        if (i >= size)
            break;
        if (coder.next < LzwCoder::kMaxCode) {
            coder.addEntry(taken.code, i);
        } else if (!keepFullTable || coder.fullTableSpent(i)) {
            put(clear, coder.codeSize);
            coder.restart(i);
        }
    }
    put(part.last ? end : clear, coder.endCodeSize());
}

const GifPixelType* eitherOrNull(const std::vector<GifPixelType>& data, const std::vector<GifPixelType>* either)
{
    return either && either->size() == data.size() ? either->data() : nullptr;
}

size_t lzwRunBits(const std::vector<GifPixelType>& data, const GifPixelType* either, int minCodeSize,
                  bool keepFullTable)
{
    size_t total = 0;
    lzwRun(data.data(), either, data.size(), minCodeSize, keepFullTable, LzwCut::Longest,
           [&](int, int width) { total += size_t(width); });
    return total;
}

} // namespace

size_t lzwCodeBits(const std::vector<GifPixelType>& data, int bits, const std::vector<GifPixelType>* either)
{
    if (data.empty())
        return 0;
    return lzwRunBits(data, eitherOrNull(data, either), std::max(2, bits), false);
}

int minimumCodeSize(const std::vector<GifPixelType>& data, const std::vector<GifPixelType>* either)
{
    GifPixelType most = 0;
    for (GifPixelType index : data)
        most = std::max(most, index);
    if (eitherOrNull(data, either))
        for (GifPixelType index : *either)
            most = std::max(most, index);
    return std::max(2, bitsFor(size_t(most) + 1));
}

int narrowestCodeSize(std::vector<GifPixelType>& data, std::vector<GifPixelType>& either)
{
    if (either.size() != data.size())
        return minimumCodeSize(data);
    const int widest = minimumCodeSize(data, &either);
    GifPixelType least = 0;
    for (size_t i = 0; i < data.size(); ++i)
        least = std::max(least, std::min(data[i], either[i]));
    const int narrowest = std::max(2, bitsFor(size_t(least) + 1));
    if (narrowest == widest)
        return widest;
    // Every pixel within the narrower codes, by the index of its two that fits; the
    // other stays a choice only where it fits too.
    const GifPixelType limit = GifPixelType((1 << narrowest) - 1);
    std::vector<GifPixelType> narrowData(data), narrowEither(either);
    for (size_t i = 0; i < data.size(); ++i) {
        if (narrowData[i] > limit)
            narrowData[i] = either[i];
        if (narrowEither[i] > limit)
            narrowEither[i] = narrowData[i];
    }
    if (lzwCodeBits(narrowData, narrowest, &narrowEither) > lzwCodeBits(data, widest, &either))
        return widest;
    data = std::move(narrowData);
    either = std::move(narrowEither);
    return narrowest;
}

namespace {

// Codes packed least significant bit first.
struct BitPack {
    std::vector<uint8_t> bytes;
    uint64_t pending = 0;
    int pendingBits = 0;

    size_t bits() const { return bytes.size() * 8 + size_t(pendingBits); }
    void put(uint32_t code, int width)
    {
        pending |= uint64_t(code) << pendingBits;
        pendingBits += width;
        while (pendingBits >= 8) {
            bytes.push_back(uint8_t(pending & 0xFF));
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    void append(const BitPack& other)
    {
        if (pendingBits == 0)
            bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        else
            for (uint8_t b : other.bytes)
                put(b, 8);
        if (other.pendingBits > 0)
            put(uint32_t(other.pending), other.pendingBits);
    }
    // The packed codes as GIF stores them after the image descriptor: the code size
    // byte, sub-blocks of at most 255 bytes and the block terminator.
    std::vector<uint8_t> imageData(int minCodeSize) const
    {
        std::vector<uint8_t> out{uint8_t(minCodeSize)};
        const size_t size = bytes.size() + (pendingBits > 0 ? 1 : 0);
        out.reserve(size + size / 255 + 3);
        for (size_t at = 0; at < size; at += 255) {
            const size_t n = std::min<size_t>(255, size - at);
            out.push_back(uint8_t(n));
            const size_t whole = std::min(n, bytes.size() - at); // the rest is the last, partial byte
            out.insert(out.end(), bytes.begin() + qsizetype(at), bytes.begin() + qsizetype(at + whole));
            if (whole < n)
                out.push_back(uint8_t(pending & 0xFF));
        }
        out.push_back(0); // block terminator
        return out;
    }
};

BitPack lzwPack(const GifPixelType* data, const GifPixelType* either, size_t size, int minCodeSize, bool keepFullTable,
                LzwCut cut, LzwPart part = {})
{
    BitPack pack;
    pack.bytes.reserve(size / 2);
    lzwRun(
        data, either, size, minCodeSize, keepFullTable, cut,
        [&pack](int code, int width) { pack.put(uint32_t(code), width); }, part);
    return pack;
}

} // namespace

std::vector<uint8_t> lzwEncode(const std::vector<GifPixelType>& data, int minCodeSize,
                               const std::vector<GifPixelType>* eitherIndices)
{
    const GifPixelType* either = eitherOrNull(data, eitherIndices);
    const auto code = [&](bool keepFullTable, LzwCut cut) {
        return lzwPack(data.data(), either, data.size(), minCodeSize, keepFullTable, cut);
    };
    // Coded with the longest strings, a full table cleared and kept, the shorter
    // taken; then the same with strings that reach further, kept when shorter still
    // (which way of treating a full table serves better hardly ever depends on how
    // the strings are cut). The table fills only on long frames; there the first two
    // are coded at once.
    bool keepFullTable = false;
    BitPack best;
    if (data.size() <= 4096) {
        best = code(false, LzwCut::Longest);
    } else {
        Task<BitPack> kept = runTask([&code] { return code(true, LzwCut::Longest); });
        try {
            best = code(false, LzwCut::Longest);
        } catch (...) {
            kept.wait(); // it codes this call's data
            throw;
        }
        BitPack other = kept.get();
        if (other.bits() < best.bits()) {
            best = std::move(other);
            keepFullTable = true;
        }
    }
    BitPack further = code(keepFullTable, LzwCut::ReachFurther);
    return (further.bits() < best.bits() ? further : best).imageData(minCodeSize);
}

std::vector<uint8_t> lzwEncodeSpread(const std::vector<GifPixelType>& data, int minCodeSize,
                                     const std::vector<GifPixelType>* eitherIndices)
{
    constexpr size_t kPart = size_t(1) << 18;
    if (data.size() <= 2 * kPart)
        return lzwEncode(data, minCodeSize, eitherIndices);
    const GifPixelType* either = eitherOrNull(data, eitherIndices);
    const int parts = int((data.size() + kPart - 1) / kPart);
    const auto code = [&](int n, bool keepFullTable, LzwCut cut) {
        const size_t from = size_t(n) * kPart;
        return lzwPack(data.data() + from, either ? either + from : nullptr, std::min(kPart, data.size() - from),
                       minCodeSize, keepFullTable, cut, LzwPart{n == 0, n == parts - 1});
    };
    // Each part coded both ways of treating a full table at once, then the better
    // of them with strings that reach further. Packs are made on the workers and
    // moved in once: neighbouring tasks' packs share a cache line.
    std::vector<BitPack> ways(static_cast<size_t>(2 * parts));
    forEachPart(2 * parts, [&](int task) { ways[size_t(task)] = code(task / 2, task % 2 == 1, LzwCut::Longest); });
    std::vector<BitPack> best(static_cast<size_t>(parts));
    forEachPart(parts, [&](int n) {
        BitPack& cleared = ways[size_t(2 * n)];
        BitPack& kept = ways[size_t(2 * n + 1)];
        const bool keepFullTable = kept.bits() < cleared.bits();
        BitPack further = code(n, keepFullTable, LzwCut::ReachFurther);
        BitPack& longest = keepFullTable ? kept : cleared;
        best[size_t(n)] = std::move(further.bits() < longest.bits() ? further : longest);
    });
    BitPack all;
    size_t total = 0;
    for (const BitPack& part : best)
        total += part.bytes.size() + 1;
    all.bytes.reserve(total);
    for (const BitPack& part : best)
        all.append(part);
    return all.imageData(minCodeSize);
}

} // namespace gifcoding
