// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/fast_adler.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace {

// Lengths around the 32-byte steps and the 5,552-byte reductions, starting from
// the sums zlib starts from, from large ones and from the middle of a stream; bytes
// at random and all 255 (the largest sums).
TEST(FastAdler, AgreesWithZlib)
{
    std::vector<unsigned char> random(300000);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    const std::vector<unsigned char> full(random.size(), 255);
    const std::vector<unsigned char>* const cases[] = {&random, &full};
    const size_t lengths[] = {0, 1, 31, 32, 33, 5551, 5552, 5553, 5584, 5600, 11104, 100001, 299990};
    for (const std::vector<unsigned char>* bytes : cases) {
        for (const size_t length : lengths) {
            for (const uint32_t start : {1u, 0xFFF0FFF0u, 0x0ABC1234u}) {
                // Odd starts, so that the loads are unaligned too.
                const unsigned char* data = bytes->data() + 3;
                EXPECT_EQ(fastAdler32(start, data, length), uint32_t(adler32(start, data, uInt(length))))
                    << "length " << length << " start " << start << (bytes == &full ? " all 255" : " random");
            }
        }
    }
}

} // namespace
