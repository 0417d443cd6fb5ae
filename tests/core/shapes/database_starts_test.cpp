// SPDX-License-Identifier: MIT
// How the start of a file named like an SQLite database is read when its
// signature is not whole: the header's fixed bytes kept in place, the other
// kinds of database such names hold, and bytes as random as an encrypted
// file's.

#include "core/cipher/answer_key.hpp"
#include "core/cipher/transform.hpp"
#include "core/shapes/other_databases.hpp"
#include "core/shapes/sqlite.hpp"
#include "core/shapes/uniform_bytes.hpp"
#include "tests/support/sqlite_start.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace anshou::shapes {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// The file encoded with the right answers' key, then decoded with another's.
Bytes8 decodedWith(Bytes8 file, std::u16string_view right, std::u16string_view typed) {
    transformBlock(file, *BuildAnswerKey(right), 0);
    transformBlock(file, *BuildAnswerKey(typed), 0);
    return file;
}

Bytes8 randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes8 bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
    return bytes;
}

constexpr std::size_t kExactPlaces[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 21, 22, 23};

// The SQLite start with only `exact` of its exact bytes and, when
// looseKept, its page size, versions and page type; the rest made wrong
// without becoming zero.
Bytes8 keeping(std::size_t exact, bool looseKept) {
    Bytes8 start = testing::EmptySqliteDatabase(4);
    for (std::size_t i = exact; i < std::size(kExactPlaces); ++i) start[kExactPlaces[i]] ^= 0x5A;
    if (!looseKept) {
        start[16] = 0x03;
        start[18] = start[19] = 7;
        start[100] = 0x44;
    }
    return start;
}

TEST(SqliteHeaderInPart, EnoughFixedNonZeroBytesInPlace) {
    struct Case {
        const char* what;
        Bytes8 start;
        bool kept;
    } cases[] = {
        {"whole header", testing::EmptySqliteDatabase(1), true},
        {"seven exact bytes", keeping(7, false), true},
        {"six exact bytes", keeping(6, false), false},
        {"five exact bytes and every loose field", keeping(5, true), true},
        {"four exact bytes and every loose field", keeping(4, true), false},
        {"only the loose fields", keeping(0, true), false},
        {"zeros: they prove nothing", Bytes8(4096, 0), false},
        {"two answers of the same length swapped",
         decodedWith(testing::EmptySqliteDatabase(4), u"佐藤1985ポチ青", u"1985佐藤ポチ青"), true},
        {"a full-width digit: the key's length changed",
         decodedWith(testing::EmptySqliteDatabase(4), u"佐藤1985ポチ青", u"佐藤１985ポチ青"), false},
        {"shorter than the header and the first page's type", Bytes8(100, 0x20), false},
    };
    for (const Case& c : cases) EXPECT_EQ(KeepsSqliteHeaderInPart(c.start), c.kept) << c.what;
}

// The bytes of a wrong key over an SQLite database, with another kind's
// signature written at its place.
Bytes8 withSignature(std::string_view signature, std::size_t at) {
    Bytes8 file = decodedWith(testing::EmptySqliteDatabase(8), u"pochi東京2001", u"ｐｏｃｈｉ東京2001");
    std::copy(signature.begin(), signature.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    return file;
}

TEST(OtherDatabases, SignaturesOfTheKindsFilesNamedDbOftenAre) {
    using namespace std::string_view_literals;
    struct Case {
        const char* what;
        std::string_view signature;
        std::size_t at;
        bool shown;
    } cases[] = {
        {"Berkeley DB hash, little-endian", "\x61\x15\x06\x00"sv, 12, true},
        {"Berkeley DB btree, big-endian", "\x00\x05\x31\x62"sv, 12, true},
        {"Berkeley DB queue", "\x53\x22\x04\x00"sv, 12, true},
        {"Berkeley DB heap", "\x82\x45\x07\x00"sv, 12, true},
        {"DB 1.85 hash at the start", "\x00\x06\x15\x61"sv, 0, true},
        {"a Berkeley DB magic elsewhere", "\x61\x15\x06\x00"sv, 8, false},
        {"GDBM 64-bit", "\xCF\x9A\x57\x13"sv, 0, true},
        {"GDBM old, big-endian", "\x13\x57\x9A\xCE"sv, 0, true},
        {"GDBM with a sync count", "\xD1\x9A\x57\x13"sv, 0, true},
        {"OLE compound file (Thumbs.db)", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, 0, true},
        {"OLE with a byte changed", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE2"sv, 0, false},
        {"TDB", "TDB file"sv, 0, true},
        {"mlocate", "\0mlocate"sv, 0, true},
        {"plocate", "\0plocate"sv, 0, true},
        {"thumbnail cache", "CMMM"sv, 0, true},
        {"icon cache", "IMMM"sv, 0, true},
        {"LMDB", "\xDE\xC0\xEF\xBE"sv, 16, true},
        {"SQLite 2", "** This file contains an SQLite 2.1 database **"sv, 0, true},
        {"none: a wrong key over SQLite", ""sv, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowsOtherDatabase(withSignature(c.signature, c.at)), c.shown) << c.what;
}

TEST(UniformBytes, RandomAsAnEncryptedFileAndNothingElse) {
    const Bytes8 sqlite = testing::EmptySqliteDatabase(32);
    const std::string text(8192, 'a');
    struct Case {
        const char* what;
        Bytes8 bytes;
        bool uniform;
    } cases[] = {
        {"random, 16 KiB", randomBytes(16384, 1), true},
        {"random, 512 bytes", randomBytes(512, 2), true},
        {"random, too few to tell", randomBytes(kUniformTestBytes - 1, 3), false},
        {"an SQLite database", sqlite, false},
        {"a key of another length over it",
         decodedWith(sqlite, u"鈴木花子3月3日みかん", u"みかん3月3日鈴木花子"), false},
        {"a full-width letter slip over it", decodedWith(sqlite, u"pochi東京2001", u"ｐｏｃｈｉ東京2001"),
         false},
        {"half random, half zeros",
         [] {
             Bytes8 b = randomBytes(8192, 4);
             std::fill(b.begin() + 4096, b.end(), 0);
             return b;
         }(),
         false},
        {"text", Bytes8(text.begin(), text.end()), false},
    };
    for (const Case& c : cases) EXPECT_EQ(LooksUniformlyRandom(c.bytes), c.uniform) << c.what;
    // Random bytes of any seed pass: the bound sits far above their spread.
    for (unsigned seed = 10; seed < 200; ++seed)
        EXPECT_TRUE(LooksUniformlyRandom(randomBytes(4096, seed))) << seed;
}

}  // namespace
}  // namespace anshou::shapes
