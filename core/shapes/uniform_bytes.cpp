// SPDX-License-Identifier: MIT
#include "core/shapes/uniform_bytes.hpp"

#include <array>

namespace anshou::shapes {

bool LooksUniformlyRandom(Bytes bytes) {
    if (bytes.size() < kUniformTestBytes) return false;
    std::array<std::uint64_t, 256> counts{};
    for (const std::uint8_t b : bytes) ++counts[b];
    // With 255 degrees of freedom, random bytes give about 255 and exceed
    // 512 less than once in 10^18. A wrong key over a file of many zeros (an
    // SQLite page) repeats the few values of the keys' difference, which
    // gives many times the count.
    const double expected = static_cast<double>(bytes.size()) / 256.0;
    double chiSquare = 0;
    for (const std::uint64_t count : counts) {
        const double off = static_cast<double>(count) - expected;
        chiSquare += off * off / expected;
    }
    return chiSquare < 512.0;
}

}  // namespace anshou::shapes
