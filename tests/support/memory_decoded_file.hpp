// SPDX-License-Identifier: MIT
#pragma once
// A decoded file held whole in memory, for the validators' tests and fuzz
// targets: the prefix is its first bytes, and readAt serves the rest under the
// same budget of extra bytes as the real one, counting what it gave.

#include "core/shapes/decoded_file.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace anshou::shapes {

class MemoryDecodedFile final : public DecodedFile {
public:
    // The whole file, and how much of it the prefix holds (cut to the size).
    explicit MemoryDecodedFile(std::vector<std::uint8_t> bytes, std::size_t prefixLength = 64 * 1024)
        : bytes_(std::move(bytes)), prefixLength_(std::min(prefixLength, bytes_.size())) {}
    // Bytes the caller keeps alive, for fuzz inputs.
    explicit MemoryDecodedFile(std::span<const std::uint8_t> bytes, std::size_t prefixLength = 64 * 1024)
        : MemoryDecodedFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), prefixLength) {}

    std::uint64_t size() const override { return bytes_.size(); }
    std::span<const std::uint8_t> prefix() const override { return {bytes_.data(), prefixLength_}; }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        ++readCalls_;
        if (offset >= bytes_.size()) return 0;
        const std::size_t budgetLeft = kExtraReadBytes - extraBytesRead_;
        const std::size_t n = std::min({out.size(), static_cast<std::size_t>(bytes_.size() - offset), budgetLeft});
        if (n > 0) std::memcpy(out.data(), bytes_.data() + offset, n);
        extraBytesRead_ += n;
        return n;
    }

    // What the check read beyond the prefix, in bytes and calls.
    std::size_t extraBytesRead() const { return extraBytesRead_; }
    int readCalls() const { return readCalls_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t prefixLength_;
    std::size_t extraBytesRead_ = 0;
    int readCalls_ = 0;
};

}  // namespace anshou::shapes
