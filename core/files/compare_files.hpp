// SPDX-License-Identifier: MIT
#pragma once
// Byte-by-byte comparison of two files, as the lines the comparison window
// lists: one line per differing position, then a line that sums up the run.

#include "core/disk/run_control.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace anshou {

// A run lists at most this many differences, then stops with the abort line.
inline constexpr int kMaxDifferenceLines = 999;

// The last line of a comparison that was stopped before its end.
inline constexpr char16_t kStoppedLine[] =
    u"照合を中止しました。ここまでに見つかった違いだけを表示しています。";

// The last line of a comparison during which file 1 or file 2 (or both)
// changed: its length, modification or change time at the end differ from
// those at the start. It follows the difference lines found, instead of the
// summing-up line: they may belong to no single version of the file.
inline constexpr char16_t kFirstChangedLine[] =
    u"照合の間にファイル①が変更されました。ここまでに見つかった違いだけを表示しています。";
inline constexpr char16_t kSecondChangedLine[] =
    u"照合の間にファイル②が変更されました。ここまでに見つかった違いだけを表示しています。";
inline constexpr char16_t kBothChangedLine[] =
    u"照合の間にファイル①とファイル②が変更されました。ここまでに見つかった違いだけを表示しています。";

// The byte as two upper-case hexadecimal digits: 0 -> "00", 10 -> "0A".
std::u16string Bcd(std::uint8_t byte);

// The last six digits of a byte position, zero-padded: 12 -> "000012",
// 1000000 -> "000000".
std::u16string sixDigitPosition(std::int64_t position);

// Compares the files position by position from 1 up to the longer length,
// each file read to its end whatever size it said at opening; the shorter
// file counts as followed by zero bytes. Returns the difference lines (at
// most kMaxDifferenceLines, then the abort line) followed by the count line,
// or the no-data line alone. Throws FileError when a file cannot be opened
// or read, or is not a regular file (ENOTSUP). Reports the positions
// compared after each block. A stop request ends the comparison between two
// blocks: the difference lines found so far are returned, followed by
// kStoppedLine instead of the summing-up line. A file that changed during
// the comparison ends the lines with its changed line instead.
std::vector<std::u16string> CompareFiles(const std::filesystem::path& first,
                                         const std::filesystem::path& second,
                                         const RunControl& control = noRunControl());

}  // namespace anshou
