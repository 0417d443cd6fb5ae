// SPDX-License-Identifier: MIT
#pragma once
// Whole files as bytes, reproducible noise and the byte-by-byte reference
// transform, for the transform tests.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace anshou::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes readAll(const std::filesystem::path& path);
void writeAll(const std::filesystem::path& path, const Bytes& bytes);
// Reproducible bytes that do not repeat with any short period.
Bytes noise(std::size_t length, std::uint64_t seed);
// What the transform must give, one byte at a time.
Bytes referenceTransform(const Bytes& source, const Bytes& key);

}  // namespace anshou::testing
