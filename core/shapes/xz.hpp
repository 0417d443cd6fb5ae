// SPDX-License-Identifier: MIT
#pragma once
// xz: the stream header's CRC-32; the stream footer and index at the end,
// with their CRC-32s; and the blocks decoded with liblzma as far as the
// prefix holds them (block header CRCs, the data, each block's check).

#include "core/shapes/decoded_file.hpp"
#include "core/shapes/format.hpp"

#include <cstdint>
#include <span>

namespace anshou::shapes {

bool XzAnnounces(std::span<const std::uint8_t> prefix);
Fit ValidateXz(DecodedFile& file);

}  // namespace anshou::shapes
