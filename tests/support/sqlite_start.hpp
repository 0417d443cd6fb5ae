// SPDX-License-Identifier: MIT
#pragma once
// An SQLite database as the library writes a new one with 512-byte pages:
// the 100-byte header, the schema's empty table leaf on page 1, and free
// pages of zeros after it. Its header holds every fixed field a real one does.

#include <cstdint>
#include <cstring>
#include <vector>

namespace anshou::testing {

inline std::vector<std::uint8_t> EmptySqliteDatabase(std::uint32_t pages) {
    std::vector<std::uint8_t> file(512 * pages, 0);
    std::memcpy(file.data(), "SQLite format 3", 16);
    const auto be32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    file[16] = 0x02;  // page size 512
    file[18] = file[19] = 1;
    file[21] = 64, file[22] = 32, file[23] = 32;
    be32(24, 1);      // change counter
    be32(28, pages);  // page count
    be32(44, 4);      // schema format
    be32(56, 1);      // UTF-8
    be32(92, 1);      // the change counter the page count is valid for
    be32(96, 3040001);
    file[100] = 0x0D;  // table leaf, no cells, content from the page's end
    file[105] = 0x02;
    return file;
}

}  // namespace anshou::testing
