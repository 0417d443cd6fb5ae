// SPDX-License-Identifier: MIT
#include "core/shapes/seven_zip.hpp"

#include "core/shapes/archive_bytes.hpp"
#include "core/shapes/file_ends.hpp"

#include <vector>

namespace anshou::shapes {

using namespace archive_bytes;

namespace {

constexpr std::size_t kStartHeader = 32;
// A next header larger than this is left unread (the CRC of the start
// header still covers where it is).
constexpr std::uint64_t kNextHeaderRead = 16 * 1024;
constexpr std::uint8_t kHeader = 0x01, kEncodedHeader = 0x17;

}  // namespace

bool SevenZipAnnounces(std::span<const std::uint8_t> prefix) {
    return HasText(prefix, 0, "7z\xBC\xAF\x27\x1C");
}

Fit ValidateSevenZip(DecodedFile& file) {
    const Bytes p = file.prefix();
    if (p.size() < kStartHeader) return Fit::CannotTell;
    if (!SevenZipAnnounces(p)) return Fit::DoesNotFit;
    if (p[6] != 0) return Fit::CannotTell;  // a major version this check does not know
    if (Crc32(p.subspan(12, 20)) != Le32(p, 8)) return Fit::DoesNotFit;
    const std::uint64_t offset = Le64(p, 12), size = Le64(p, 20);
    const std::uint32_t crc = Le32(p, 28);
    if (offset > file.size() || size > file.size() - kStartHeader ||
        kStartHeader + offset > file.size() - size)
        return Fit::DoesNotFit;
    if (size == 0) return Fit::Fits;  // an empty archive
    if (size > kNextHeaderRead) return Fit::Fits;
    std::vector<std::uint8_t> buffer;
    // Read: the next header, at the end of the archive.
    const Bytes header = BytesAt(file, kStartHeader + offset, static_cast<std::size_t>(size), buffer);
    if (header.size() != size) return Fit::Fits;  // the budget ran out
    if (header[0] != kHeader && header[0] != kEncodedHeader) return Fit::DoesNotFit;
    return Crc32(header) == crc ? Fit::Fits : Fit::DoesNotFit;
}

}  // namespace anshou::shapes
