// SPDX-License-Identifier: MIT
#pragma once
// A decoded file over bytes in memory for the shape fuzzer: its prefix may
// be shorter than the bytes, as the check's is for a long file, and it
// counts what the readAt calls ask for, so the fuzzer sees the bound kept.

#include "core/shapes/decoded_file.hpp"

#include <algorithm>
#include <cstring>

namespace anshou::fuzz {

class MemoryFile final : public shapes::DecodedFile {
public:
    MemoryFile(std::span<const std::uint8_t> bytes, std::size_t prefixBytes)
        : bytes_(bytes), prefixBytes_(std::min(prefixBytes, bytes.size())) {}

    std::uint64_t size() const override { return bytes_.size(); }
    std::span<const std::uint8_t> prefix() const override { return bytes_.first(prefixBytes_); }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        ++calls_;
        if (offset >= bytes_.size()) return 0;
        const std::size_t given =
            std::min({out.size(), extraLeft_, static_cast<std::size_t>(bytes_.size() - offset)});
        if (given > 0) std::memcpy(out.data(), bytes_.data() + offset, given);
        extraLeft_ -= given;
        return given;
    }

    std::size_t readAtCalls() const { return calls_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t prefixBytes_;
    std::size_t extraLeft_ = shapes::kExtraReadBytes;
    std::size_t calls_ = 0;
};

}  // namespace anshou::fuzz
