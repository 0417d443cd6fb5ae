// SPDX-License-Identifier: MIT
#pragma once
// The few bytes a validator needs beyond the prefix, taken from the prefix
// when it holds them and read otherwise (each read spends the file's budget).

#include "core/shapes/decoded_file.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace anshou::shapes {

// The bytes at [offset, offset + n) cut to the file's end; shorter when the
// read budget runs out. buffer holds them when they are not in the prefix.
std::span<const std::uint8_t> BytesAt(DecodedFile& file, std::uint64_t offset, std::size_t n,
                                      std::vector<std::uint8_t>& buffer);

// The last n bytes of the file (all of it when shorter); nothing when the
// read budget ran out before the end, so that no caller mistakes where the
// bytes it got stand.
inline std::span<const std::uint8_t> LastBytes(DecodedFile& file, std::size_t n,
                                               std::vector<std::uint8_t>& buffer) {
    const std::uint64_t size = file.size();
    const std::uint64_t start = size > n ? size - n : 0;
    const auto got = BytesAt(file, start, static_cast<std::size_t>(size - start), buffer);
    if (got.size() != size - start) return {};
    return got;
}

}  // namespace anshou::shapes
