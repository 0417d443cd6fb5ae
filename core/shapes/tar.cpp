// SPDX-License-Identifier: MIT
#include "core/shapes/tar.hpp"

#include "core/shapes/archive_bytes.hpp"

#include <optional>

namespace anshou::shapes {

using namespace archive_bytes;

namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kSizeField = 124, kChecksumField = 148, kTypeField = 156;
constexpr std::size_t kSparseExtended = 482, kSparseBlockExtended = 504;

// An octal field as tar writers fill it: spaces or zeros before, the
// digits, then spaces or zeros to the end.
std::optional<std::uint64_t> Octal(Bytes field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    std::uint64_t value = 0;
    bool digits = false;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value >> 60) return std::nullopt;
        value = value * 8 + (field[i] - '0');
        digits = true;
    }
    for (; i < field.size(); ++i) {
        if (field[i] != ' ' && field[i] != 0) return std::nullopt;
    }
    if (!digits) return std::nullopt;
    return value;
}

// The size field, octal or (for large members) base-256 with the top bit set.
std::optional<std::uint64_t> MemberSize(Bytes header) {
    const Bytes field = header.subspan(kSizeField, 12);
    if (field[0] == 0x80) {
        std::uint64_t value = 0;
        for (std::size_t i = 1; i < field.size(); ++i) {
            if (value >> 56) return std::nullopt;
            value = (value << 8) | field[i];
        }
        return value;
    }
    // A size field left empty (some writers, for links and folders) is zero.
    bool empty = true;
    for (const std::uint8_t b : field) empty = empty && (b == 0 || b == ' ');
    if (empty) return 0;
    return Octal(field);
}

bool ChecksumHolds(Bytes header) {
    const auto stored = Octal(header.subspan(kChecksumField, 8));
    if (!stored) return false;
    // The field itself counts as spaces; old writers summed signed bytes.
    std::uint64_t unsignedSum = 8 * ' ';
    std::int64_t signedSum = 8 * ' ';
    for (std::size_t i = 0; i < kBlock; ++i) {
        if (i >= kChecksumField && i < kChecksumField + 8) continue;
        unsignedSum += header[i];
        signedSum += static_cast<std::int8_t>(header[i]);
    }
    return *stored == unsignedSum || static_cast<std::int64_t>(*stored) == signedSum;
}

bool IsZeroBlock(Bytes block) {
    for (const std::uint8_t b : block) {
        if (b != 0) return false;
    }
    return true;
}

// Whether the member's data blocks follow its header: as for readers, not
// for hard and symbolic links, devices, folders and pipes, whatever their
// size field says.
bool HasData(std::uint8_t type) { return type < '1' || type > '6'; }

}  // namespace

bool TarAnnounces(std::span<const std::uint8_t> prefix) {
    return prefix.size() >= kBlock && !IsZeroBlock(prefix.first(kBlock)) &&
           ChecksumHolds(prefix.first(kBlock));
}

Fit ValidateTar(DecodedFile& file) {
    const Bytes p = file.prefix();
    if (p.size() < kBlock) return Fit::CannotTell;
    std::uint64_t at = 0;
    int headers = 0;
    while (Has(p, at, kBlock)) {
        const Bytes header = p.subspan(static_cast<std::size_t>(at), kBlock);
        if (IsZeroBlock(header)) break;  // the end of the archive
        if (!ChecksumHolds(header)) return Fit::DoesNotFit;
        const auto size = MemberSize(header);
        if (!size) return Fit::DoesNotFit;
        ++headers;
        const std::uint8_t type = header[kTypeField];
        at += kBlock;
        // An old GNU sparse member: its map goes on in extension blocks.
        if (type == 'S' && header[kSparseExtended] != 0) {
            while (Has(p, at, kBlock) && p[static_cast<std::size_t>(at) + kSparseBlockExtended] != 0)
                at += kBlock;
            if (!Has(p, at, kBlock)) break;
            at += kBlock;
        }
        if (HasData(type)) {
            if (*size > file.size()) break;  // past the end: walked no further
            at += (*size + kBlock - 1) / kBlock * kBlock;
        }
    }
    return headers > 0 ? Fit::Fits : Fit::CannotTell;
}

}  // namespace anshou::shapes
