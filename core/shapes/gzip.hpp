// SPDX-License-Identifier: MIT
#pragma once
// gzip: the member header (and its CRC-16 when it has one), the deflate
// stream inflated as far as the prefix holds it, and the trailer's CRC-32
// and length for each member that ends inside the prefix.

#include "core/shapes/decoded_file.hpp"
#include "core/shapes/format.hpp"

#include <cstdint>
#include <span>

namespace anshou::shapes {

bool GzipAnnounces(std::span<const std::uint8_t> prefix);
Fit ValidateGzip(DecodedFile& file);

}  // namespace anshou::shapes
