// SPDX-License-Identifier: MIT
#pragma once
// Small readers for the archive validators: fixed-width numbers at an
// offset, bounds that cannot overflow, and CRC-32 (zlib's).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace anshou::shapes::archive_bytes {

using Bytes = std::span<const std::uint8_t>;

// Whether bytes holds n bytes from at on, with no overflow for any values.
inline bool Has(Bytes bytes, std::uint64_t at, std::uint64_t n) {
    return at <= bytes.size() && n <= bytes.size() - at;
}

inline std::uint16_t Le16(Bytes b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t Le32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::uint64_t Le64(Bytes b, std::size_t at) {
    return static_cast<std::uint64_t>(Le32(b, at)) | (static_cast<std::uint64_t>(Le32(b, at + 4)) << 32);
}
inline std::uint32_t Be32(Bytes b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

// Whether the bytes at at spell text (false when they run past the end).
inline bool HasText(Bytes b, std::uint64_t at, std::string_view text) {
    if (!Has(b, at, text.size())) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (b[at + i] != static_cast<std::uint8_t>(text[i])) return false;
    }
    return true;
}

std::uint32_t Crc32(Bytes bytes, std::uint32_t crc = 0);

}  // namespace anshou::shapes::archive_bytes
