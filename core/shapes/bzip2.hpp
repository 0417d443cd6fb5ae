// SPDX-License-Identifier: MIT
#pragma once
// bzip2: the stream header and first block's magic, the end-of-stream
// marker at the file's end, and the blocks decoded with libbz2 as far as
// the prefix holds them (each finished block's CRC).

#include "core/shapes/decoded_file.hpp"
#include "core/shapes/format.hpp"

#include <cstdint>
#include <span>

namespace anshou::shapes {

bool Bzip2Announces(std::span<const std::uint8_t> prefix);
Fit ValidateBzip2(DecodedFile& file);

}  // namespace anshou::shapes
