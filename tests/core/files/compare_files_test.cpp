// SPDX-License-Identifier: MIT
#include "core/files/compare_files.hpp"

#include "core/disk/file_io.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace anshou {
namespace {

using testing::TempDir;
using testing::writeBytes;
using Lines = std::vector<std::u16string>;

// The two fixed lines of a comparison. The first stands alone when nothing differs; the second
// follows the last listed difference when the list is cut short, and the count line still comes
// after it.
const std::u16string kNoData = u"条件に合うデータがありませんでした。";
const std::u16string kAbort = u"対象が多すぎるので、処理を中断します。";

// Widens the number's digits one by one to UTF-16, which is enough because std::to_string gives
// plain ASCII digits for an int.
std::u16string countLine(int n) {
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end()) + u" 件のデータが見つかりました。";
}

TEST(CompareBcd, TwoUpperCaseHexDigits) {
    // 0x07 and 0x0A hold the leading zero in place, and the letters must be upper case.
    const std::pair<int, std::u16string> cases[] = {{0x00, u"00"}, {0x07, u"07"}, {0x0A, u"0A"},
                                                    {0x5A, u"5A"}, {0xA0, u"A0"}, {0xFF, u"FF"}};
    for (const auto& [byte, text] : cases) EXPECT_EQ(Bcd(static_cast<std::uint8_t>(byte)), text) << byte;
}

TEST(CompareSixDigitPosition, LastSixDigitsZeroPadded) {
    // The position modulo one million, padded with zeros: 1000000 gives 000000 and 1234567 gives
    // 234567. The last two cases need 64-bit arithmetic: 4294967299 is 2^32 + 3, so cut to 32 bits
    // it would come out as 000003, not 967299.
    const std::pair<std::int64_t, std::u16string> cases[] = {
        {1, u"000001"},       {42, u"000042"},           {999999, u"999999"},      {1000000, u"000000"},
        {1234567, u"234567"}, {2147483648LL, u"483648"}, {4294967299LL, u"967299"}};
    for (const auto& [position, text] : cases) EXPECT_EQ(sixDigitPosition(position), text) << position;
}

// One pair of file contents and the complete list of lines expected for it, in order, the
// summing-up line included.
struct ContentCase {
    const char* name;
    std::string first;
    std::string second;
    Lines expected;
};

// GoogleTest finds this by argument-dependent lookup and prints a case by its name instead of
// dumping the struct.
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

class CompareContents : public ::testing::TestWithParam<ContentCase> {};

TEST_P(CompareContents, ListsDifferencesThenTheSummingUpLine) {
    const ContentCase& c = GetParam();
    TempDir dir;
    writeBytes(dir.file("one"), c.first);
    writeBytes(dir.file("two"), c.second);
    EXPECT_EQ(CompareFiles(dir.file("one"), dir.file("two")), c.expected);
}

// Builds contents from byte values, so that zeros can be part of them; a string made from a plain
// literal would end at its first zero.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// The shorter file counts as zeros past its end. Trailing zeros alone are therefore no difference,
// while 41 42 43 against 41 58 differs at position 2 (42 - 58) and at position 3, where the
// missing byte shows as 00. The names become part of the test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareContents,
    ::testing::Values(ContentCase{"identical", "same bytes\n", "same bytes\n", {kNoData}},
                      ContentCase{"both_empty", "", "", {kNoData}},
                      ContentCase{"zero_padded_copy", "ab", bytes({'a', 'b', 0, 0, 0}), {kNoData}},
                      ContentCase{"zero_padded_original", bytes({'a', 'b', 0}), "ab", {kNoData}},
                      ContentCase{"longer_first",
                                  bytes({0x41, 0x42, 0x43}),
                                  bytes({0x41, 0x58}),
                                  {u"Id 000002 : 42 - 58", u"Id 000003 : 43 - 00", countLine(2)}},
                      ContentCase{
                          "empty_first", "", bytes({0, 0, 7}), {u"Id 000003 : 00 - 07", countLine(1)}},
                      ContentCase{"empty_second", bytes({0xFF}), "", {u"Id 000001 : FF - 00", countLine(1)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompareFiles, SameFileOnBothSidesHasNoDifference) {
    TempDir dir;
    writeBytes(dir.file("one"), "some bytes");
    EXPECT_EQ(CompareFiles(dir.file("one"), dir.file("one")), Lines{kNoData});
}

// Positions count from one through the whole file and do not start again with a block. The last
// byte of the first block is position 1048576, shown as 048576, and the next byte is 048577.
// Position one million shows as 000000, so the list keeps file order even though the printed
// numbers do not start from the smallest possible one.
TEST(CompareFiles, PositionsAcrossBlocksKeepTheirLastSixDigits) {
    TempDir dir;
    std::string first(kBlockSize + 2, 'x');
    std::string second = first;
    second[1000000 - 1] = 'y';     // position one million
    second[kBlockSize - 1] = 'y';  // last byte of the first block
    second[kBlockSize] = 'y';      // first byte of the second block
    writeBytes(dir.file("one"), first);
    writeBytes(dir.file("two"), second);
    const Lines expected{u"Id 000000 : 78 - 79", u"Id 048576 : 78 - 79", u"Id 048577 : 78 - 79",
                         countLine(3)};
    EXPECT_EQ(CompareFiles(dir.file("one"), dir.file("two")), expected);
}

// n positions that all differ: the first 500 at the start of the first block,
// the rest at the start of the second.
void writeDifferingFiles(const TempDir& dir, int n) {
    // The 1000 bytes past the first block leave room for n up to 1500; beyond that, at() below
    // throws.
    std::string first(kBlockSize + 1000, '\0');
    std::string second = first;
    for (int i = 0; i < n; ++i) {
        const std::size_t at =
            i < 500 ? static_cast<std::size_t>(i) : kBlockSize + static_cast<std::size_t>(i - 500);
        // The high bit keeps the byte from ever being zero, so each chosen position differs from
        // the first file. For i = 499 the low seven bits are 0x73, which gives F3.
        second.at(at) = static_cast<char>(0x80 | (i & 0x7F));
    }
    writeBytes(dir.file("one"), first);
    writeBytes(dir.file("two"), second);
}

TEST(CompareFiles, ListsUpTo998DifferencesWithoutAborting) {
    TempDir dir;
    writeDifferingFiles(dir, 998);
    const Lines lines = CompareFiles(dir.file("one"), dir.file("two"));
    // 998 differences and the count line.
    ASSERT_EQ(lines.size(), 999u);
    EXPECT_EQ(lines.front(), u"Id 000001 : 00 - 80");
    EXPECT_EQ(lines[997], u"Id 049074 : 00 - E5");  // 1048576 + 497 + 1
    EXPECT_EQ(lines.back(), countLine(998));
}

TEST(CompareFiles, StopsAtThe999thDifferenceAndCountsTheAbortLine) {
    // Exactly at the limit, one past it and well past it: all three must give the same list. With
    // 999 the comparison is cut short even though no further difference follows.
    for (int n : {999, 1000, 1200}) {
        SCOPED_TRACE(n);
        TempDir dir;
        writeDifferingFiles(dir, n);
        const Lines lines = CompareFiles(dir.file("one"), dir.file("two"));
        // 999 differences, the abort line and the count line. The abort line is counted too, so
        // the count reads 1000 whatever n was.
        ASSERT_EQ(lines.size(), 1001u);
        // The 999th difference sits at 1048576 + 498 + 1; nothing after it is listed.
        EXPECT_EQ(lines[499], u"Id 000500 : 00 - F3");
        // The 501st difference is the first one in the second block, so the tally must carry over
        // from one block to the next to stop at the right place.
        EXPECT_EQ(lines[500].substr(0, 9), u"Id 048577");
        EXPECT_EQ(lines[998].substr(0, 9), u"Id 049075");
        EXPECT_EQ(lines[999], kAbort);
        EXPECT_EQ(lines[1000], countLine(1000));
    }
}

TEST(CompareFiles, ComparesPastTwoGibibytes) {
    // A sparse file: 2^31 + 3 bytes, zeros except the last one.
    TempDir dir;
    // The last byte is at position 2147483651, past what a signed 32-bit number holds; its last
    // six digits are 483651.
    const std::int64_t length = (std::int64_t{1} << 31) + 3;
    {
        int fd = ::open(dir.file("big").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const char last = 0x07;
        // Writing one byte at the far end sets the length and leaves a hole before it that reads
        // as zeros, so the test needs hardly any disk space.
        ASSERT_EQ(::pwrite(fd, &last, 1, length - 1), 1);
        ::close(fd);
    }
    // Three zeros against the big file: everything past them is compared with zeros, and only the
    // final 07 differs.
    writeBytes(dir.file("small"), std::string(3, '\0'));
    EXPECT_EQ(CompareFiles(dir.file("small"), dir.file("big")),
              (Lines{u"Id 483651 : 00 - 07", countLine(1)}));
}

// A /proc file says its size is 0 and still holds bytes; a link to a file
// compares as that file.
TEST(CompareFiles, ReadsEachFileToItsEndWhateverItsSizeSaid) {
    const std::filesystem::path proc = "/proc/self/cmdline";
    const std::string bytes = anshou::testing::readBytes(proc);
    // The test changes the byte at index 1, so there must be one; the next check makes sure that
    // /proc really reports size 0 here, or the test would prove nothing.
    ASSERT_GT(bytes.size(), 2u);
    ASSERT_EQ(std::filesystem::file_size(proc), 0u);
    TempDir dir;
    std::string changed = bytes;
    // Flipping one bit gives a different byte whatever was there, so exactly one difference is
    // expected, at position 2.
    changed[1] = static_cast<char>(changed[1] ^ 0x20);
    writeBytes(dir.file("changed"), changed);
    writeBytes(dir.file("copy"), bytes);
    std::filesystem::create_symlink(dir.file("copy"), dir.file("link"));

    // The /proc file is the first side here and the second side below, so both sides must read to
    // the end without relying on the reported size.
    EXPECT_EQ(CompareFiles(proc, dir.file("link")), Lines{kNoData});
    EXPECT_EQ(CompareFiles(dir.file("changed"), proc),
              (Lines{u"Id 000002 : " + Bcd(static_cast<std::uint8_t>(changed[1])) + u" - " +
                         Bcd(static_cast<std::uint8_t>(bytes[1])),
                     countLine(1)}));
}

TEST(CompareFiles, FileThatCannotBeOpenedThrowsNamingIt) {
    TempDir dir;
    writeBytes(dir.file("here"), "x");
    std::filesystem::create_directory(dir.file("folder"));
    // The paths to compare, the one the error must name and its error code. The failing file
    // stands on either side, so an error that always named the first path would be caught.
    struct Case {
        std::filesystem::path first, second, failing;
        int errorCode;
    };
    // Read to its end, /dev/zero would never stop and a pipe might never answer.
    std::filesystem::create_symlink("/dev/zero", dir.file("zeros"));
    // A plain blocking open of a pipe for reading waits until some program opens it for writing,
    // and none does here.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // The device is reached through a link, and the error must name the link as it was passed in,
    // not its target.
    const Case cases[] = {
        {dir.file("gone"), dir.file("here"), dir.file("gone"), ENOENT},
        {dir.file("here"), dir.file("gone"), dir.file("gone"), ENOENT},
        {dir.file("here"), dir.file("folder"), dir.file("folder"), EISDIR},
        {dir.file("zeros"), dir.file("here"), dir.file("zeros"), ENOTSUP},
        {dir.file("here"), dir.file("pipe"), dir.file("pipe"), ENOTSUP},
    };
    for (const Case& c : cases) {
        try {
            CompareFiles(c.first, c.second);
            ADD_FAILURE() << "no error for " << c.failing;
        } catch (const FileError& error) {
            // A folder, a device and a pipe must be refused as a failure to open, before any
            // reading, just like a missing file.
            EXPECT_EQ(error.op(), FileOp::Open);
            EXPECT_EQ(error.path(), c.failing);
            EXPECT_EQ(error.errorCode(), c.errorCode);
        }
    }
}

}  // namespace
}  // namespace anshou
