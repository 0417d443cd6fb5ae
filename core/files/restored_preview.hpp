// SPDX-License-Identifier: MIT
#pragma once
// What a restoration would write, seen before anything is written: the
// encoded file decoded with the typed answers' key, its first bytes held in
// memory, a few small reads elsewhere decoded on demand with the key at the
// phase of their offset.

#include "core/cipher/answer_key.hpp"
#include "core/disk/file_io.hpp"
#include "core/shapes/decoded_file.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace anshou {

// How much of the start the check reads and decodes at once.
inline constexpr std::size_t kShapePrefixBytes = 128 * 1024;

class RestoredPreview final : public shapes::DecodedFile {
public:
    // Reads and decodes the first prefixBytes of encodedPath. Throws
    // FileError when the file cannot be opened or read.
    RestoredPreview(const std::filesystem::path& encodedPath, const AnswerKey& key,
                    std::size_t prefixBytes = kShapePrefixBytes);

    std::uint64_t size() const override { return size_; }
    std::span<const std::uint8_t> prefix() const override { return prefix_; }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

    // All bytes read from the encoded file so far, prefix included.
    std::uint64_t bytesRead() const noexcept { return bytesRead_; }

private:
    File file_;
    AnswerKey key_;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> prefix_;
    std::size_t extraLeft_ = shapes::kExtraReadBytes;
    std::uint64_t bytesRead_ = 0;
};

}  // namespace anshou
