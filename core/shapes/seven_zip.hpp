// SPDX-License-Identifier: MIT
#pragma once
// 7z: the start header's CRC-32 over the next header's place, size and
// CRC, then the next header itself (read at the end) against that CRC.

#include "core/shapes/decoded_file.hpp"
#include "core/shapes/format.hpp"

#include <cstdint>
#include <span>

namespace anshou::shapes {

bool SevenZipAnnounces(std::span<const std::uint8_t> prefix);
Fit ValidateSevenZip(DecodedFile& file);

}  // namespace anshou::shapes
