// SPDX-License-Identifier: MIT
#pragma once
// Bounds-checked reads of fixed-width numbers from decoded bytes, for the
// format validators: every read says whether the bytes were there.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace anshou::shapes {

using Bytes = std::span<const std::uint8_t>;

inline bool has(Bytes b, std::uint64_t at, std::uint64_t n) { return at <= b.size() && n <= b.size() - at; }

inline std::optional<std::uint32_t> be16(Bytes b, std::uint64_t at) {
    if (!has(b, at, 2)) return std::nullopt;
    return std::uint32_t(b[at]) << 8 | b[at + 1];
}
inline std::optional<std::uint32_t> be32(Bytes b, std::uint64_t at) {
    if (!has(b, at, 4)) return std::nullopt;
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
           b[at + 3];
}
inline std::optional<std::uint32_t> le16(Bytes b, std::uint64_t at) {
    if (!has(b, at, 2)) return std::nullopt;
    return std::uint32_t(b[at + 1]) << 8 | b[at];
}
inline std::optional<std::uint32_t> le32(Bytes b, std::uint64_t at) {
    if (!has(b, at, 4)) return std::nullopt;
    return std::uint32_t(b[at + 3]) << 24 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 1]) << 8 |
           b[at];
}
inline std::optional<std::uint64_t> le64(Bytes b, std::uint64_t at) {
    const auto low = le32(b, at), high = le32(b, at + 4);
    if (!low || !high) return std::nullopt;
    return std::uint64_t(*high) << 32 | *low;
}
inline std::optional<std::uint64_t> be64(Bytes b, std::uint64_t at) {
    const auto high = be32(b, at), low = be32(b, at + 4);
    if (!low || !high) return std::nullopt;
    return std::uint64_t(*high) << 32 | *low;
}

inline bool startsWith(Bytes b, std::string_view magic, std::size_t at = 0) {
    if (!has(b, at, magic.size())) return false;
    for (std::size_t i = 0; i < magic.size(); ++i)
        if (b[at + i] != static_cast<std::uint8_t>(magic[i])) return false;
    return true;
}

}  // namespace anshou::shapes
