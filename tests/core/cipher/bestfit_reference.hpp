// SPDX-License-Identifier: MIT
#pragma once
// The committed best-fit table read on its own, without the build's tables,
// so the tests compare the conversion with the data rather than with itself.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace anshou::testing {

struct BestFitTable {
    unsigned defaultByte = 0;                 // CPINFO: for text that has no bytes
    char16_t defaultUnit = 0;                 // CPINFO: for bytes that are no character
    std::map<std::uint8_t, char16_t> single;  // MBTABLE
    std::set<std::uint8_t> leads;             // DBCSRANGE
    std::map<std::uint16_t, char16_t> pairs;  // lead << 8 | trail -> unit
    std::map<char16_t, std::uint16_t> units;  // WCTABLE: unit -> bytes
};

// Throws std::runtime_error when the file does not read as a whole table.
BestFitTable readBestFitTable(const std::filesystem::path& path);

// The bytes of a WCTABLE value: one byte below 0x100, otherwise lead, trail.
std::string bytesOf(std::uint16_t code);

}  // namespace anshou::testing
