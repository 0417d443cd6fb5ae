// SPDX-License-Identifier: MIT
#pragma once
// A stretch of a decoded file seen as a file of its own: the compressed
// archives inside a .deb, judged by their own validators. Its prefix is the
// part of the stretch inside the outer prefix; its reads go to the outer
// file, within the stretch, and spend the outer file's budget.

#include "core/shapes/decoded_file.hpp"

#include <algorithm>
#include <cstdint>
#include <span>

namespace anshou::shapes {

class MemberFile final : public DecodedFile {
public:
    MemberFile(DecodedFile& outer, std::uint64_t start, std::uint64_t size)
        : outer_(outer), start_(start), size_(size) {}

    std::uint64_t size() const override { return size_; }
    std::span<const std::uint8_t> prefix() const override {
        const auto outerPrefix = outer_.prefix();
        if (start_ >= outerPrefix.size()) return {};
        return outerPrefix.subspan(start_, std::min<std::uint64_t>(size_, outerPrefix.size() - start_));
    }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset >= size_) return 0;
        const auto n = std::min<std::uint64_t>(out.size(), size_ - offset);
        return outer_.readAt(start_ + offset, out.first(static_cast<std::size_t>(n)));
    }

private:
    DecodedFile& outer_;
    std::uint64_t start_;
    std::uint64_t size_;
};

}  // namespace anshou::shapes
