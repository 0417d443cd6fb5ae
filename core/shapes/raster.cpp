// SPDX-License-Identifier: MIT
#include "core/shapes/raster.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace anshou::shapes {

bool AnnouncesBmp(Bytes prefix) {
    const auto header = le32(prefix, 14);
    return startsWith(prefix, "BM") && header &&
           (*header == 12 || *header == 40 || *header == 52 || *header == 56 || *header == 64 ||
            *header == 108 || *header == 124);
}

namespace {

// Where the pixels (and a profile stored after them) end, by the header's
// own fields; 0 when compression hides it.
std::uint64_t bmpImageEnd(Bytes b, std::uint32_t dataAt, std::uint32_t header, std::int64_t width,
                          std::int64_t height, unsigned depth, unsigned compression) {
    if (compression != 0 && compression != 3) return 0;
    const std::uint64_t row = (std::uint64_t(width) * depth + 31) / 32 * 4;
    const std::uint64_t rows = height < 0 ? std::uint64_t(-height) : std::uint64_t(height);
    std::uint64_t end = dataAt + row * rows;
    if (header >= 124 && has(b, 14, 124) && *le32(b, 14 + 116) != 0)
        end = std::max(end, 14 + std::uint64_t(*le32(b, 14 + 112)) + *le32(b, 14 + 116));
    return end;
}

}  // namespace

Fit ValidateBmp(DecodedFile& file) {
    const Bytes b = file.prefix();
    if (!has(b, 0, 26)) return Fit::CannotTell;
    if (!AnnouncesBmp(b)) return Fit::DoesNotFit;
    const std::uint32_t fileSize = *le32(b, 2), dataAt = *le32(b, 10), header = *le32(b, 14);
    // The reserved words are zero in every writer's files.
    if (*le16(b, 6) != 0 || *le16(b, 8) != 0) return Fit::DoesNotFit;
    // A file cut on disk is shorter than the size its header records; the
    // header is then judged against that size, and the cut itself is only
    // believed when the recorded size is what the header's picture needs.
    // Some writers leave a byte or more after the size they wrote down.
    const bool cut = fileSize > file.size();
    const std::uint64_t end = cut ? fileSize : file.size();
    if (fileSize != 0 && fileSize < 14 + header) return Fit::DoesNotFit;
    if (dataAt < 14 + header || dataAt > end) return Fit::DoesNotFit;
    std::int64_t width, height;
    unsigned planes, depth, compression = 0;
    if (header == 12) {
        width = *le16(b, 18), height = *le16(b, 20), planes = *le16(b, 22), depth = *le16(b, 24);
    } else {
        if (!has(b, 14, 40)) return Fit::CannotTell;
        width = std::int32_t(*le32(b, 18)), height = std::int32_t(*le32(b, 22));
        planes = *le16(b, 26), depth = *le16(b, 28), compression = *le32(b, 30);
    }
    if (planes != 1 || width <= 0 || height == 0 || width > 1 << 20 || height > 1 << 20 ||
        height < -(1 << 20))
        return Fit::DoesNotFit;
    switch (depth) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
        case 64:
            break;
        default:
            return Fit::DoesNotFit;
    }
    if (compression > 6 && (compression < 11 || compression > 13)) return Fit::DoesNotFit;
    // Uncompressed rows, each padded to four bytes, must all be there.
    const std::uint64_t imageEnd = bmpImageEnd(b, dataAt, header, width, height, depth, compression);
    if (imageEnd > end) return Fit::DoesNotFit;
    if (!cut) return Fit::Fits;
    // Cut: a wrong key that changed the recorded size leaves it at odds
    // with the picture's own size (writers pad it by at most three bytes).
    if (imageEnd != 0 && fileSize > imageEnd + 3) return Fit::DoesNotFit;
    return Fit::CannotTell;
}

namespace {

// The size in bytes of one value of each TIFF field type, 0 for none.
unsigned tiffTypeSize(unsigned type) {
    static constexpr std::array<unsigned, 19> sizes{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < sizes.size() ? sizes[type] : 0;
}

}  // namespace

bool AnnouncesTiff(Bytes prefix) {
    return startsWith(prefix, std::string_view("II*\0", 4)) ||
           startsWith(prefix, std::string_view("MM\0*", 4));
}

Fit ValidateTiff(DecodedFile& file) {
    const Bytes b = file.prefix();
    if (!has(b, 0, 8)) return Fit::CannotTell;
    if (!AnnouncesTiff(b)) return Fit::DoesNotFit;
    const bool little = b[0] == 'I';
    const auto u16 = [little](Bytes s, std::uint64_t at) { return little ? le16(s, at) : be16(s, at); };
    const auto u32 = [little](Bytes s, std::uint64_t at) { return little ? le32(s, at) : be32(s, at); };
    std::uint64_t ifd = *u32(b, 4);
    bool checked = false;
    // The first directories, each read where it stands (writers often put
    // it at the end): a count, 12-byte entries, the next directory's offset.
    for (int directory = 0; directory < 4 && ifd != 0; ++directory) {
        if (ifd < 8 || ifd + 2 > file.size()) return Fit::DoesNotFit;
        std::array<std::uint8_t, 2> countBytes{};
        if (file.readAt(ifd, countBytes) != 2) return checked ? Fit::Fits : Fit::CannotTell;
        const unsigned count = *u16(Bytes(countBytes), 0);
        if (count == 0 || count > 1000) return Fit::DoesNotFit;
        const std::uint64_t length = 12ull * count + 4;
        if (ifd + 2 + length > file.size()) return Fit::DoesNotFit;
        std::vector<std::uint8_t> entries(length);
        if (file.readAt(ifd + 2, entries) != length) return checked ? Fit::Fits : Fit::CannotTell;
        const Bytes e(entries);
        unsigned previous = 0;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned tag = *u16(e, 12 * i), type = *u16(e, 12 * i + 2);
            const std::uint64_t values = *u32(e, 12 * i + 4);
            // Tags ascend; every field type is one the format defines.
            if ((i > 0 && tag <= previous) || tiffTypeSize(type) == 0) return Fit::DoesNotFit;
            previous = tag;
            const std::uint64_t size = values * tiffTypeSize(type);
            if (size > 4 && *u32(e, 12 * i + 8) + size > file.size()) return Fit::DoesNotFit;
        }
        checked = true;
        ifd = *u32(e, 12 * count);
    }
    return checked ? Fit::Fits : Fit::CannotTell;
}

bool AnnouncesWebp(Bytes prefix) { return startsWith(prefix, "RIFF") && startsWith(prefix, "WEBP", 8); }

Fit ValidateWebp(DecodedFile& file) {
    const Bytes b = file.prefix();
    if (!has(b, 0, 30)) return Fit::CannotTell;
    if (!AnnouncesWebp(b)) return Fit::DoesNotFit;
    const std::uint64_t riffEnd = std::uint64_t(*le32(b, 4)) + 8;
    if (riffEnd > file.size() + 1 || riffEnd + 1 < file.size()) return Fit::DoesNotFit;
    const std::uint32_t length = *le32(b, 16);
    if (20 + std::uint64_t(length) > riffEnd + 1) return Fit::DoesNotFit;
    if (startsWith(b, "VP8 ", 12)) {
        // A key frame: its tag's key-frame bit clear, a known version, shown,
        // its first partition inside the chunk; then the start code.
        const std::uint32_t tag = b[20] | std::uint32_t(b[21]) << 8 | std::uint32_t(b[22]) << 16;
        if ((tag & 1) || ((tag >> 1) & 7) > 3 || !((tag >> 4) & 1) || (tag >> 5) + 10 > length)
            return Fit::DoesNotFit;
        if (b[23] != 0x9D || b[24] != 0x01 || b[25] != 0x2A) return Fit::DoesNotFit;
        const unsigned width = *le16(b, 26) & 0x3FFF, height = *le16(b, 28) & 0x3FFF;
        return width && height ? Fit::Fits : Fit::DoesNotFit;
    }
    if (startsWith(b, "VP8L", 12)) return b[20] == 0x2F && (b[24] >> 5) == 0 ? Fit::Fits : Fit::DoesNotFit;
    if (startsWith(b, "VP8X", 12)) return length == 10 && (b[20] & 0xC1) == 0 ? Fit::Fits : Fit::DoesNotFit;
    return Fit::DoesNotFit;
}

}  // namespace anshou::shapes
