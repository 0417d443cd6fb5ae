// SPDX-License-Identifier: MIT
#pragma once
// A decoded file held in memory, for the format validators' tests and fuzz
// targets: the prefix is its first bytes, and readAt serves the rest within
// the same budget that the restoration's reader keeps, counting what it gave.

#include "core/shapes/decoded_file.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace anshou::testing {

class MemoryDecodedFile final : public shapes::DecodedFile {
public:
    explicit MemoryDecodedFile(std::vector<std::uint8_t> bytes, std::size_t prefixLength = 64 * 1024)
        : bytes_(std::move(bytes)), prefixLength_(std::min(prefixLength, bytes_.size())) {}
    // Bytes the caller holds, for fuzz inputs.
    explicit MemoryDecodedFile(std::span<const std::uint8_t> bytes, std::size_t prefixLength = 64 * 1024)
        : MemoryDecodedFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), prefixLength) {}

    std::uint64_t size() const override { return bytes_.size(); }
    std::span<const std::uint8_t> prefix() const override { return {bytes_.data(), prefixLength_}; }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        ++readCalls_;
        if (offset >= bytes_.size()) return 0;
        const std::size_t n = std::min<std::uint64_t>({out.size(), bytes_.size() - offset, budget_});
        if (n > 0) std::memcpy(out.data(), bytes_.data() + offset, n);
        budget_ -= n;
        extraRead_ += n;
        return n;
    }
    // What the check read beyond the prefix, in bytes and in calls.
    std::size_t extraBytesRead() const { return extraRead_; }
    int readCalls() const { return readCalls_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t prefixLength_;
    std::size_t budget_ = shapes::kExtraReadBytes;
    std::size_t extraRead_ = 0;
    int readCalls_ = 0;
};

}  // namespace anshou::testing
