// SPDX-License-Identifier: MIT
#include "core/shapes/archive_bytes.hpp"

#include <zlib.h>

#include <algorithm>

namespace anshou::shapes::archive_bytes {

std::uint32_t Crc32(Bytes bytes, std::uint32_t crc) {
    // zlib takes a 32-bit length: large spans go in pieces.
    uLong value = crc;
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), 1u << 30);
        value = crc32(value, bytes.data(), static_cast<uInt>(n));
        bytes = bytes.subspan(n);
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace anshou::shapes::archive_bytes
