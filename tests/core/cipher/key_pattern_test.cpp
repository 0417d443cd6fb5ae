// SPDX-License-Identifier: MIT
// The in-memory transform against a byte-at-a-time reference, at key sizes
// and lengths around the pattern's run and the 64-byte inner loop.

#include "tests/core/cipher/byte_helpers.hpp"
#include "core/cipher/transform.hpp"

#include <gtest/gtest.h>

namespace anshou {
namespace {

using testing::Bytes;
using testing::noise;

TEST(TransformBlock, MatchesReferenceAtEveryPhaseAndLength) {
    for (std::size_t keySize : {1u, 7u, 64u, 16384u, 16385u, 40000u}) {
        const Bytes keyBytes = noise(keySize, keySize);
        const AnswerKey key(keyBytes);
        for (std::size_t phase : {std::size_t{0}, std::size_t{1}, keySize - 1}) {
            if (phase >= keySize) continue;
            for (std::size_t length : {0u, 1u, 63u, 64u, 65u, 16383u, 16384u, 16385u, 49157u, 100000u}) {
                SCOPED_TRACE("key " + std::to_string(keySize) + ", phase " + std::to_string(phase) +
                             ", length " + std::to_string(length));
                const Bytes source = noise(length, length + 1);
                Bytes block = source;
                const std::size_t next = transformBlock(block, key, phase);
                EXPECT_EQ(next, (phase + length) % keySize);
                for (std::size_t i = 0; i < length; ++i) {
                    const std::uint8_t want = source[i] ^ keyBytes[(phase + i) % keySize];
                    if (block[i] != want) {
                        ADD_FAILURE() << "byte " << i << " is " << int(block[i]) << ", want " << int(want);
                        break;
                    }
                }
            }
        }
    }
}

TEST(TransformBlock, PiecesCarryingThePhaseEqualOneWholeBlock) {
    const Bytes keyBytes = noise(7, 3);
    const KeyPattern pattern{AnswerKey(keyBytes)};
    const Bytes source = noise(70000, 4);

    Bytes pieces = source;
    std::size_t phase = 0;
    std::size_t offset = 0;
    for (std::size_t length : {1u, 5000u, 16384u, 3u, 64u, 20000u}) {
        phase = pattern.apply(std::span(pieces).subspan(offset, length), phase);
        offset += length;
    }
    pattern.apply(std::span(pieces).subspan(offset), phase);

    EXPECT_EQ(pieces, testing::referenceTransform(source, keyBytes));
}

// A key without bytes is refused where it is made and where it is used (a
// key whose bytes were moved away is the only one left to try).
TEST(EmptyKey, IsRefusedWhereverAKeyIsMadeOrUsed) {
    EXPECT_THROW(AnswerKey(Bytes{}), EmptyKeyError);
    AnswerKey key(Bytes{1, 2});
    const AnswerKey taken = std::move(key);
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from key is the empty key under test.
    ASSERT_EQ(key.size(), 0u);
    EXPECT_THROW(KeyPattern{key}, EmptyKeyError);
    Bytes block(4, 9);
    EXPECT_THROW(transformBlock(block, key, 0), EmptyKeyError);
    EXPECT_EQ(block, Bytes(4, 9));
    EXPECT_EQ(taken.size(), 2u);
}

}  // namespace
}  // namespace anshou
