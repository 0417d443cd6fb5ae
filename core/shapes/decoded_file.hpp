// SPDX-License-Identifier: MIT
#pragma once
// The file a restoration would write, as the shape check sees it before
// anything is written: the encoded file decoded with the typed answers' key.
// Its first bytes are held in memory; a few small reads elsewhere (the end
// of an archive, a document's cross-reference table) are decoded on demand.
// The check reads nothing else, so its cost stays bounded for any size.

#include <cstddef>
#include <cstdint>
#include <span>

namespace anshou::shapes {

class DecodedFile {
public:
    virtual ~DecodedFile() = default;
    // The size the restored file would have.
    virtual std::uint64_t size() const = 0;
    // The first bytes, min(size(), the prefix length): all that most checks use.
    virtual std::span<const std::uint8_t> prefix() const = 0;
    // Decodes up to out.size() bytes at offset into out and returns how many
    // it gave (fewer at the end of the file, or once the budget of extra
    // bytes, kExtraReadBytes in all, is spent). Throws FileError on a failed read.
    virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// All readAt calls of one check together read at most this much.
inline constexpr std::size_t kExtraReadBytes = 64 * 1024;

}  // namespace anshou::shapes
