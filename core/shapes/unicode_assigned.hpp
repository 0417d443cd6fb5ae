// SPDX-License-Identifier: MIT
#pragma once
// Which code points a text may hold: those that no character is assigned to
// come from a wrong key, never from a real text.

#include <cstdint>

namespace anshou::shapes {

// Noncharacters, the planes with nothing in them, and the wide gaps of the
// Basic Multilingual Plane. Gaps that a newer Unicode version may fill
// are not listed, so a text written with newer characters still reads.
bool IsUnassigned(std::uint32_t codePoint);

bool IsPrivateUse(std::uint32_t codePoint);

}  // namespace anshou::shapes
