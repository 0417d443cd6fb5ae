// SPDX-License-Identifier: MIT
#include "tests/core/cipher/byte_helpers.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace anshou::testing {

// Reads and writes whole files, makes repeatable test bytes and applies a repeating-key XOR in its
// plainest form. File errors are thrown as exceptions.
Bytes readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes noise(std::size_t length, std::uint64_t seed) {
    Bytes bytes(length);
    // Adding 1 gives seed 0 a state of 1; a zero state would stay zero through every shift and
    // XOR.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

Bytes referenceTransform(const Bytes& source, const Bytes& key) {
    Bytes out(source.size());
    // The key repeats: with three key bytes, source byte 4 meets key byte 1. The key must not be
    // empty unless the source is, and a second pass restores the source.
    for (std::size_t i = 0; i < source.size(); ++i) out[i] = source[i] ^ key[i % key.size()];
    return out;
}

}  // namespace anshou::testing
