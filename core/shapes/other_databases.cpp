// SPDX-License-Identifier: MIT
#include "core/shapes/other_databases.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace anshou::shapes {

namespace {

bool numberAt(Bytes prefix, std::uint64_t at, std::span<const std::uint32_t> magics) {
    const auto little = le32(prefix, at), big = be32(prefix, at);
    if (!little) return false;
    for (const std::uint32_t magic : magics)
        if (*little == magic || *big == magic) return true;
    return false;
}

// Berkeley DB: hash, btree, queue and heap, each in the byte order of the
// machine that wrote it; the metadata page holds it 12 bytes in, DB 1.85
// at the start.
constexpr std::array<std::uint32_t, 4> kBerkeleyMagics = {0x00061561, 0x00053162, 0x00042253, 0x00074582};
// GDBM: the old, 32-bit and 64-bit forms, and the two with a sync count.
constexpr std::array<std::uint32_t, 5> kGdbmMagics = {0x13579ACE, 0x13579ACD, 0x13579ACF, 0x13579AD0,
                                                      0x13579AD1};
// LMDB's meta page: a 16-byte page header, then the magic.
constexpr std::array<std::uint32_t, 1> kLmdbMagics = {0xBEEFC0DE};

constexpr std::array<std::string_view, 7> kStarts = {
    std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),  // OLE compound file
    "TDB file",
    std::string_view("\0mlocate", 8),
    std::string_view("\0plocate", 8),
    "CMMM",  // thumbnail cache
    "IMMM",  // icon cache
    "** This file contains an SQLite 2.1 database **",
};

}  // namespace

bool ShowsOtherDatabase(Bytes prefix) {
    for (const std::string_view start : kStarts)
        if (startsWith(prefix, start)) return true;
    return numberAt(prefix, 12, kBerkeleyMagics) || numberAt(prefix, 0, kBerkeleyMagics) ||
           numberAt(prefix, 0, kGdbmMagics) || numberAt(prefix, 16, kLmdbMagics);
}

}  // namespace anshou::shapes
