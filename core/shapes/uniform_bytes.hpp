// SPDX-License-Identifier: MIT
#pragma once
// Whether bytes look uniformly random, as an encrypted file does: nothing
// about them tells a right key from a wrong one.

#include "core/shapes/bytes.hpp"

namespace anshou::shapes {

// Enough bytes for the test to mean something; fewer never look random.
constexpr std::size_t kUniformTestBytes = 512;

// A chi-square test of the byte values' counts against equal counts.
bool LooksUniformlyRandom(Bytes bytes);

}  // namespace anshou::shapes
