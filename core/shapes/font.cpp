// SPDX-License-Identifier: MIT
#include "core/shapes/font.hpp"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace anshou::shapes {

namespace {

constexpr std::uint32_t kLargestUnpacked = 4u << 20;

// The sum of the table's big-endian words, the last one padded with zeros.
std::uint32_t tableChecksum(Bytes table) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= table.size(); i += 4) sum += *be32(table, i);
    std::uint32_t last = 0;
    for (std::size_t k = 0; i + k < table.size(); ++k) last |= std::uint32_t(table[i + k]) << (24 - 8 * k);
    return sum + last;
}

bool isTag(Bytes tag) {
    for (const std::uint8_t c : tag)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

std::uint32_t checksumOf(Bytes table, Bytes tag) {
    if (!startsWith(tag, "head") || table.size() < 12) return tableChecksum(table);
    // The head table's checksum leaves out its whole-font adjustment.
    std::vector<std::uint8_t> copy(table.begin(), table.end());
    std::fill(copy.begin() + 8, copy.begin() + 12, 0);
    return tableChecksum(copy);
}

// The directory of one font at at. Tables that lie within bytes are summed;
// a font whose tables mostly disagree with their sums is no font (some real
// fonts carry one or two stale sums, so one disagreement alone is not enough).
Fit checkDirectory(Bytes bytes, std::uint64_t at, std::uint64_t fileSize) {
    if (!has(bytes, at, 12)) return Fit::CannotTell;
    const std::uint32_t version = *be32(bytes, at);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
        return Fit::DoesNotFit;
    const unsigned tables = *be16(bytes, at + 4);
    if (tables == 0 || tables > 512) return Fit::DoesNotFit;
    unsigned power = 1, log = 0;
    while (power * 2 <= tables) power *= 2, ++log;
    // Older fonts sometimes got these three wrong; they are advice for a binary search, so a
    // mismatch is only counted against the font.
    int wrong = 0, summed = 0;
    if (*be16(bytes, at + 6) != power * 16 || *be16(bytes, at + 8) != log ||
        *be16(bytes, at + 10) != tables * 16 - power * 16)
        ++wrong;
    std::uint32_t previousTag = 0;
    for (unsigned t = 0; t < tables; ++t) {
        const std::uint64_t record = at + 12 + 16ull * t;
        if (!has(bytes, record, 16)) break;
        const Bytes tag = bytes.subspan(record, 4);
        const std::uint32_t tagValue = *be32(bytes, record);
        const std::uint32_t sum = *be32(bytes, record + 4), offset = *be32(bytes, record + 8),
                            length = *be32(bytes, record + 12);
        if (!isTag(tag) || (t > 0 && tagValue <= previousTag)) return Fit::DoesNotFit;
        previousTag = tagValue;
        if (std::uint64_t(offset) + length > fileSize) return Fit::DoesNotFit;
        if (!has(bytes, offset, length)) continue;
        ++summed;
        if (checksumOf(bytes.subspan(offset, length), tag) != sum) ++wrong;
    }
    if (summed == 0) return Fit::Fits;
    return wrong * 2 > summed + 1 || (summed <= 2 && wrong == summed) ? Fit::DoesNotFit : Fit::Fits;
}

}  // namespace

bool AnnouncesSfnt(Bytes prefix) {
    const auto version = be32(prefix, 0);
    return version && (*version == 0x00010000 || *version == 0x4F54544F || *version == 0x74727565 ||
                       *version == 0x74746366 /* ttcf */);
}

Fit ValidateSfnt(DecodedFile& file) {
    const Bytes bytes = file.prefix();
    if (!has(bytes, 0, 12)) return Fit::CannotTell;
    if (startsWith(bytes, "ttcf")) {
        const std::uint32_t major = *be16(bytes, 4), fonts = *be32(bytes, 8);
        if ((major != 1 && major != 2) || fonts == 0 || fonts > 4096) return Fit::DoesNotFit;
        bool checked = false;
        for (std::uint32_t f = 0; f < fonts; ++f) {
            const auto offset = be32(bytes, 12 + 4ull * f);
            if (!offset) break;
            if (*offset >= file.size()) return Fit::DoesNotFit;
            const Fit fit = checkDirectory(bytes, *offset, file.size());
            if (fit == Fit::DoesNotFit) return fit;
            checked = checked || fit == Fit::Fits;
        }
        return checked ? Fit::Fits : Fit::CannotTell;
    }
    return checkDirectory(bytes, 0, file.size());
}

bool AnnouncesWoff(Bytes prefix) { return startsWith(prefix, "wOFF"); }

Fit ValidateWoff(DecodedFile& file) {
    const Bytes bytes = file.prefix();
    if (!has(bytes, 0, 44)) return Fit::CannotTell;
    if (!AnnouncesWoff(bytes)) return Fit::DoesNotFit;
    const std::uint32_t length = *be32(bytes, 8);
    const unsigned tables = *be16(bytes, 12);
    if (length != file.size() || tables == 0 || *be16(bytes, 14) != 0) return Fit::DoesNotFit;
    std::uint32_t previousTag = 0;
    int summed = 0, wrong = 0;
    for (unsigned t = 0; t < tables; ++t) {
        const std::uint64_t record = 44 + 20ull * t;
        if (!has(bytes, record, 20)) break;
        const std::uint32_t tag = *be32(bytes, record), offset = *be32(bytes, record + 4),
                            packed = *be32(bytes, record + 8), unpacked = *be32(bytes, record + 12),
                            sum = *be32(bytes, record + 16);
        if (!isTag(bytes.subspan(record, 4)) || (t > 0 && tag <= previousTag)) return Fit::DoesNotFit;
        previousTag = tag;
        if (packed > unpacked || std::uint64_t(offset) + packed > file.size()) return Fit::DoesNotFit;
        // Tables beyond the bytes read, or too large to unpack cheaply, are not summed.
        if (!has(bytes, offset, packed) || unpacked > kLargestUnpacked) continue;
        std::vector<std::uint8_t> table(unpacked);
        if (packed == unpacked) {
            std::copy_n(bytes.begin() + offset, packed, table.begin());
        } else {
            uLongf size = unpacked;
            if (uncompress(table.data(), &size, bytes.data() + offset, packed) != Z_OK || size != unpacked)
                return Fit::DoesNotFit;
        }
        ++summed;
        if (checksumOf(table, bytes.subspan(record, 4)) != sum) ++wrong;
    }
    if (summed == 0) return Fit::Fits;
    return wrong * 2 > summed + 1 || (summed <= 2 && wrong == summed) ? Fit::DoesNotFit : Fit::Fits;
}

}  // namespace anshou::shapes
