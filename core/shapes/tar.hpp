// SPDX-License-Identifier: MIT
#pragma once
// tar (ustar, GNU and the old v7 layout): the checksum of every member
// header in the prefix, and the numbers the walk from one header to the
// next relies on.

#include "core/shapes/decoded_file.hpp"
#include "core/shapes/format.hpp"

#include <cstdint>
#include <span>

namespace anshou::shapes {

bool TarAnnounces(std::span<const std::uint8_t> prefix);
Fit ValidateTar(DecodedFile& file);

}  // namespace anshou::shapes
