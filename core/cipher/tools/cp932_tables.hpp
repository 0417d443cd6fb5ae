// SPDX-License-Identifier: MIT
#pragma once
// Layout of the lookup tables that cp932_gen writes from
// core/cipher/data/bestfit932.txt at build time; cp932.cpp reads them.

#include <cstdint>

namespace anshou::cp932::tables {

// Text to bytes, two levels deep so the unmapped blocks of 256 units share
// one block: the bytes of unit u are
//   kEncodeBlock[kEncodeBlockOf[u >> 8]][u & 0xFF]
// a value below 0x100 is one byte, anything else is lead << 8 | trail.
// Unmappable units already hold the default byte ('?').
extern const std::uint8_t kEncodeBlockOf[256];
extern const std::uint16_t kEncodeBlock[][256];

// Bytes to text. kLeadRow[b] is 0 for a single byte, whose unit is
// kSingleByte[b]; for a lead byte it is 1 + its row in kDoubleByte, which
// holds the unit of every trail byte, or 0 where the table lists none.
extern const std::uint16_t kSingleByte[256];
extern const std::uint8_t kLeadRow[256];
extern const std::uint16_t kDoubleByte[][256];

// The table's default unit for bytes that are no character (U+30FB).
extern const char16_t kDefaultUnit;

}  // namespace anshou::cp932::tables
