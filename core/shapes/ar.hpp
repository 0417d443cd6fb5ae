// SPDX-License-Identifier: MIT
#pragma once
// ar archives (static libraries) and Debian packages built on them: each
// member's 60-byte header (its fields, its closing "`\n", a size that the
// file holds), and in a package the members' order and names, the version
// member, and the compressed archives inside judged by their own
// validators as far as the prefix holds them.

#include "core/shapes/decoded_file.hpp"
#include "core/shapes/format.hpp"

#include <cstdint>
#include <span>

namespace anshou::shapes {

bool ArAnnounces(std::span<const std::uint8_t> prefix);
bool DebAnnounces(std::span<const std::uint8_t> prefix);
Fit ValidateAr(DecodedFile& file);
Fit ValidateDeb(DecodedFile& file);

}  // namespace anshou::shapes
