// SPDX-License-Identifier: MIT
#include "core/shapes/sqlite.hpp"

#include <algorithm>

namespace anshou::shapes {

namespace {

constexpr std::string_view kMagic{"SQLite format 3\0", 16};

// A varint of up to 9 bytes; false when it runs past end.
bool varint(Bytes b, std::uint64_t& at, std::uint64_t end, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end) return false;
        const std::uint8_t byte = b[at++];
        if (i == 8) {
            value = value << 8 | byte;
            return true;
        }
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80)) return true;
    }
    return true;
}

std::uint64_t serialLength(std::uint64_t type) {
    static constexpr std::uint64_t fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10) return fixed[type];
    return (type - (type % 2 ? 13 : 12)) / 2;
}

// A table leaf cell: payload length, row id, then the record's header,
// whose serial types must add up to no more than the payload.
bool leafCellHolds(Bytes page, std::uint64_t at, std::uint64_t usable) {
    std::uint64_t payload, rowid, headerLength;
    if (!varint(page, at, usable, payload) || !varint(page, at, usable, rowid)) return false;
    const std::uint64_t recordStart = at;
    if (!varint(page, at, usable, headerLength)) return false;
    if (headerLength < 1 || headerLength > payload) return false;
    const std::uint64_t headerEnd = recordStart + headerLength;
    if (headerEnd > usable) return true;  // the header overflows to another page
    std::uint64_t body = 0;
    while (at < headerEnd) {
        std::uint64_t type;
        if (!varint(page, at, headerEnd, type)) return false;
        if (type == 10 || type == 11) return false;  // reserved
        body += serialLength(type);
    }
    return at == headerEnd && headerLength + body == payload;
}

enum class Page { Fits, Broken, Other };

// Checks the b-tree page at offset (the header sits 100 bytes in on page 1).
Page checkBtreePage(Bytes page, std::uint64_t headerAt, std::uint64_t usable, std::uint64_t pages) {
    const std::uint8_t kind = page[headerAt];
    if (kind != 2 && kind != 5 && kind != 10 && kind != 13) return Page::Other;
    const std::uint64_t headerSize = (kind == 2 || kind == 5) ? 12 : 8;
    const std::uint32_t cells = *be16(page, headerAt + 3);
    std::uint32_t contentStart = *be16(page, headerAt + 5);
    if (contentStart == 0) contentStart = 65536;
    const std::uint64_t pointers = headerAt + headerSize;
    if (pointers + 2ull * cells > contentStart && cells > 0) return Page::Broken;
    if (contentStart > usable) return Page::Broken;
    if (page[headerAt + 7] > 60) return Page::Broken;  // fragmented bytes
    if (headerSize == 12) {
        const std::uint32_t right = *be32(page, headerAt + 8);
        if (right == 0 || right > pages) return Page::Broken;
    }
    for (std::uint32_t c = 0; c < cells; ++c) {
        const std::uint32_t cell = *be16(page, pointers + 2 * c);
        if (cell < contentStart || cell >= usable) return Page::Broken;
        if (kind == 13 && !leafCellHolds(page, cell, usable)) return Page::Broken;
        if (kind == 5 || kind == 2) {
            if (!has(page, cell, 4)) return Page::Broken;
            const std::uint32_t child = *be32(page, cell);
            if (child == 0 || child > pages) return Page::Broken;
        }
    }
    return Page::Fits;
}

}  // namespace

bool AnnouncesSqlite(Bytes prefix) { return startsWith(prefix, kMagic); }

bool KeepsSqliteHeaderInPart(Bytes prefix) {
    if (!has(prefix, 0, 101)) return false;
    // Zeros prove nothing (many formats hold zeros there): only non-zero
    // fixed values count. Exact ones: the signature without its NUL and the
    // payload fractions 64, 32, 32.
    std::size_t exact = 0;
    for (std::size_t i = 0; i + 1 < kMagic.size(); ++i)
        exact += prefix[i] == static_cast<std::uint8_t>(kMagic[i]);
    exact += (prefix[21] == 64) + (prefix[22] == 32) + (prefix[23] == 32);
    // Loose ones: a page size (a power of two, or 1 for 65536), read and
    // write versions 1 or 2, and the first page's table b-tree (leaf or
    // interior); small values such as these are common in other formats.
    const std::uint32_t pageSize = *be16(prefix, 16);
    std::size_t loose = (pageSize == 1 || (pageSize >= 512 && (pageSize & (pageSize - 1)) == 0));
    loose += (prefix[18] == 1 || prefix[18] == 2) + (prefix[19] == 1 || prefix[19] == 2);
    loose += prefix[100] == 0x0D || prefix[100] == 0x05;
    // Another file holds a given byte at a given place about once in 256,
    // so seven of the eighteen exact bytes come by chance about once in
    // 10^12, and five with all the loose fields once in 10^8 even for a
    // format that always held such small values there. Two answers of the
    // same length swapped keep seven or eight in place (the key's bytes
    // that stayed fall on the signature's end or start, and its 13th to
    // 15th bytes or the fractions). The
    // caller keeps text out, whose letters and spaces could fall on the
    // signature's, and the other kinds of database.
    return exact >= 7 || (exact >= 5 && loose == 4);
}

Fit ValidateSqlite(DecodedFile& file) {
    const Bytes bytes = file.prefix();
    if (!has(bytes, 0, 100)) return bytes.size() == file.size() ? Fit::DoesNotFit : Fit::CannotTell;
    if (!AnnouncesSqlite(bytes)) return Fit::DoesNotFit;
    std::uint64_t pageSize = *be16(bytes, 16);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1))) return Fit::DoesNotFit;
    const std::uint8_t write = bytes[18], read = bytes[19], reserved = bytes[20];
    if (write < 1 || write > 2 || read < 1 || read > 2) return Fit::DoesNotFit;
    // The payload fractions have been fixed since the format began.
    if (bytes[21] != 64 || bytes[22] != 32 || bytes[23] != 32) return Fit::DoesNotFit;
    const std::uint32_t schemaFormat = *be32(bytes, 44), encoding = *be32(bytes, 56);
    if (schemaFormat > 4 || encoding > 3) return Fit::DoesNotFit;
    for (std::uint64_t i = 72; i < 92; ++i)
        if (bytes[i] != 0) return Fit::DoesNotFit;  // reserved for expansion
    if (file.size() % pageSize != 0) return Fit::DoesNotFit;
    const std::uint64_t pages = file.size() / pageSize;
    // The page count is valid when the change counter matches its copy.
    if (*be32(bytes, 24) == *be32(bytes, 92) && *be32(bytes, 28) != 0 && *be32(bytes, 28) != pages)
        return Fit::DoesNotFit;
    const std::uint64_t usable = pageSize - reserved;
    bool checked = false;
    for (std::uint64_t p = 0; p < pages && has(bytes, p * pageSize, pageSize); ++p) {
        const Bytes page = bytes.subspan(p * pageSize, pageSize);
        const Page fit = checkBtreePage(page, p == 0 ? 100 : 0, usable, pages);
        if (fit == Page::Broken) return Fit::DoesNotFit;
        // The first page always holds the schema's b-tree.
        if (p == 0 && fit == Page::Other) return Fit::DoesNotFit;
        checked = true;
    }
    return checked ? Fit::Fits : Fit::CannotTell;
}

}  // namespace anshou::shapes
