// SPDX-License-Identifier: MIT
// The restoration's shape check on its own: the text rules, the choice of
// the kind a file is judged as (by its name and by its bytes), and that it
// reads no more than its prefix and a bounded few bytes beyond.

#include "core/files/shape_check.hpp"

#include "core/cipher/cp932.hpp"
#include "core/cipher/transform.hpp"
#include "core/files/restored_preview.hpp"
#include "core/shapes/text.hpp"
#include "tests/support/sqlite_start.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

// The test links with read wrapped, so it counts the bytes our code reads.
namespace {
long long g_bytesRead = 0;
}
extern "C" ssize_t __real_read(int fd, void* data, size_t count);
extern "C" ssize_t __wrap_read(int fd, void* data, size_t count) {
    const ssize_t got = __real_read(fd, data, count);
    if (got > 0) g_bytesRead += got;
    return got;
}

namespace anshou {

void PrintTo(const ShapeJudgement& judged, std::ostream* out) {
    *out << "{verdict " << static_cast<int>(judged.verdict) << ", certain " << judged.certain << ", "
         << judged.shownType.size() << " units of shown type}";
}

namespace {

using namespace std::string_literals;
using shapes::DecodedFile;
using shapes::Fit;
using shapes::Format;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string out;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

TEST(ReadsAsTextTest, EncodingsPeopleUseAndWhatAWrongKeyMakes) {
    const std::string utf8 = "旅行の記録\r\n\t合計 12,800 円\f";
    const std::string euc = "\xC5\xEC\xB5\xFE\xA4\xCE\xB5\xAD\xCF\xBF\n";  // 東京の記録
    const std::string jis = "\x1B$B5-O?\x1B(B memo\n";                     // 記録 in ISO-2022-JP
    struct Case {
        std::string bytes;
        bool whole;
        bool text;
    } cases[] = {
        {"plain ASCII, tab\tand form feed\f", true, true},
        {utf8, true, true},
        {"\xEF\xBB\xBF" + utf8, true, true},
        {cp932::encode(u"旅行の記録\r\nｶﾀｶﾅ 〜"), true, true},
        {euc, true, true},
        {jis, true, true},
        {"Caf\xE9 cr\xE8me br\xFBl\xE9"
         "e\n",
         true, true},  // Latin-1
        {"\xFF\xFE" + utf16(u"旅行\r\n", false), true, true},
        {"\xFE\xFF" + utf16(u"旅行\r\n", true), true, true},
        {utf16(u"旅行の記録\r\n", false), true, true},  // UTF-16 without a mark
        {utf16(u"旅行の記録\r\n", true), true, true},
        {cp932::encode(u"旅行\r\n") + "\x1A", true, true},   // DOS end-of-file mark
        {"end\x1A\x1A\0\0"s, true, true},                    // ... and its padding
        {"\x1B[1;31merror\x1B[0m: 1 failed\n", true, true},  // terminal colours
        {"before\0after"s, true, true},                      // a NUL in the middle
        {utf8.substr(0, 4), false, true},                    // 行 cut after its first byte
        {cp932::encode(u"旅行").substr(0, 3), false, true},  // a lead byte cut from its trail
        {utf8.substr(0, 4), true, false},                    // ... but the file ends there
        {"bell \x07", true, false},
        {"delete \x7F", true, false},
        {"mark \x1A in the middle", true, false},
        {"\xC2\x85 next line", true, false},               // a C1 control in UTF-8
        {"\xE0\x80\x80", true, false},                     // overlong
        {"\xED\xA0\x80", true, false},                     // a surrogate in UTF-8
        {"\xEF\xB7\x90 U+FDD0", true, false},              // a noncharacter
        {"\xE0\xBF\x9B U+0FDB", true, false},              // unassigned
        {"\x81\x20 no trail\x80", true, false},            // code page 932 lead with no trail
        {"\xF5\xA1\xA1\xA1\xFD\xFE", true, false},         // EUC-JP row 85: no characters
        {"\xFF\xFE\x00\xD8\x41\x00"s, true, false},        // UTF-16: a high surrogate alone
        {"\xFF\xFE\x07\x00"s, true, false},                // UTF-16: a control unit
        {"\xFF\xFE\x3D\xD8"s, false, true},                // UTF-16: a pair cut at the end
        {utf16(u"\uE080\uE080\r\n", false), true, false},  // private use without a mark
    };
    for (const Case& c : cases)
        EXPECT_EQ(shapes::ReadsAsText(bytesOf(c.bytes), c.whole), c.text)
            << c.bytes << (c.whole ? " (whole)" : "");
}

// A file in memory, counting what readAt gives.
class MemoryFile final : public DecodedFile {
public:
    explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::span<const std::uint8_t> prefix() const override { return bytesOf(bytes_); }
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        const std::size_t n = offset < bytes_.size() ? std::min(out.size(), bytes_.size() - offset) : 0;
        std::memcpy(out.data(), bytes_.data() + offset, n);
        return n;
    }

private:
    std::string bytes_;
};

// Two made-up kinds: "SIG" then a byte that must be the sum of the rest,
// and "PIC" then anything ("?" says a variant it cannot tell).
Fit sumFits(DecodedFile& file) {
    const auto p = file.prefix();
    if (p.size() < 4 || std::memcmp(p.data(), "SIG", 3) != 0) return Fit::DoesNotFit;
    std::uint8_t sum = 0;
    for (std::size_t i = 4; i < p.size(); ++i) sum = static_cast<std::uint8_t>(sum + p[i]);
    return sum == p[3] ? Fit::Fits : Fit::DoesNotFit;
}
bool startsSig(std::span<const std::uint8_t> p) {
    return p.size() >= 3 && std::memcmp(p.data(), "SIG", 3) == 0;
}
bool startsPic(std::span<const std::uint8_t> p) {
    return p.size() >= 3 && std::memcmp(p.data(), "PIC", 3) == 0;
}
Fit picFits(DecodedFile& file) {
    if (!startsPic(file.prefix())) return Fit::DoesNotFit;
    return file.prefix().size() > 3 && file.prefix()[3] == '?' ? Fit::CannotTell : Fit::Fits;
}
const Format kSig{"SIG", {"application/x-sig", "application/x-sig-family"}, startsSig, sumFits};
const Format kPic{"PIC", {"image/x-pic"}, startsPic, picFits};
const Format kText{
    "テキスト", {"text/plain"}, [](std::span<const std::uint8_t>) { return false; }, shapes::ValidateText};
// A kind whose usual name (.db) the database lists for no type.
const std::string kSqliteStart("SQLite format 3\0", 16);
bool startsSqlite(std::span<const std::uint8_t> p) {
    return p.size() >= 16 && std::memcmp(p.data(), kSqliteStart.data(), 16) == 0;
}
Fit sqliteFits(DecodedFile& file) { return startsSqlite(file.prefix()) ? Fit::Fits : Fit::DoesNotFit; }
const Format kSqlite{"SQLite", {"application/vnd.sqlite3"}, startsSqlite, sqliteFits};
const Format* const kFormats[] = {&kSig, &kPic, &kText, &kSqlite};

// Types by extension; a kind of a type is written "type+kind".
class FakeOracle final : public FileTypeOracle {
public:
    std::vector<std::string> typesOfName(const std::filesystem::path& name) const override {
        static const std::map<std::string, std::vector<std::string>> types = {
            {".sig", {"application/x-sig"}},
            {".sigdoc", {"application/x-sig-family+doc"}},
            {".pic", {"image/x-pic"}},
            {".txt", {"text/plain"}},
            {".ps", {"application/postscript"}},
            {".bin", {"application/octet-stream"}},
            {".mov", {"video/x-mov"}},
            {".both", {"application/x-sig", "video/x-mov"}},
            {".sqlite3", {"application/vnd.sqlite3"}},
        };
        const auto found = types.find(name.extension().string());
        return found == types.end() ? std::vector<std::string>{} : found->second;
    }
    std::string typeOfContent(std::span<const std::uint8_t> start) const override {
        if (start.size() >= 3 && std::memcmp(start.data(), "MOV", 3) == 0) return "video/x-mov";
        if (start.size() >= 4 && std::memcmp(start.data(), "RIFF", 4) == 0) return "application/x-riff";
        return {};
    }
    bool isKindOf(std::string_view type, std::string_view ancestor) const override {
        if (type == ancestor) return true;
        if (ancestor == "text/plain") return type == "application/postscript";
        return type.starts_with(std::string(ancestor) + "+");
    }
};

std::string sig(const std::string& body, bool broken = false) {
    std::uint8_t sum = 0;
    for (const char c : body) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    return "SIG"s + static_cast<char>(broken ? sum + 1 : sum) + body;
}

TEST(JudgeRestoredShapeTest, TheKindComesFromTheNameAndTheBytes) {
    const FakeOracle types;
    const std::string noise("\x13\x9A\x01\xF0\x07", 5);
    struct Case {
        const char* name;
        std::string bytes;
        ShapeJudgement judged;
    } cases[] = {
        {"/d/a.sig", sig("body"), {ShapeVerdict::Fits, false, u"SIG"}},
        {"/d/a.sig", sig("body", true), {ShapeVerdict::Mismatch, true, u"SIG"}},
        {"/d/a.sig", noise, {ShapeVerdict::Mismatch, true, u"SIG"}},
        {"/d/a.sigdoc", sig("body"), {ShapeVerdict::Fits, false, u"SIG"}},  // a kind built on SIG
        {"/d/a.sig", "PIC data", {ShapeVerdict::Fits, false, u"PIC"}},      // a PIC named .sig
        {"/d/a.sig", "PIC? data", {}},                                      // ... of a variant not known
        {"/d/a.sig", "MOV data", {}},  // the bytes show a kind nothing here validates
        {"/d/a.bin", sig("body"), {ShapeVerdict::Fits, false, u"SIG"}},  // names that tell nothing
        {"/d/a.bin", sig("body", true), {ShapeVerdict::Mismatch, true, u"SIG"}},
        {"/d/blob", sig("body", true), {ShapeVerdict::Mismatch, true, u"SIG"}},
        {"/d/a.bin", noise, {}},
        {"/d/a.mov", sig("body", true), {ShapeVerdict::Mismatch, true, u"SIG"}},
        {"/d/a.mov", noise, {}},  // a kind with no validator
        {"/d/a.sig",
         "RIFF" + noise,
         {ShapeVerdict::Mismatch, true, u"SIG"}},  // a bare container names no kind
        {"/d/a.both", noise, {}},                  // a name that may mean a kind with no validator
        {"/d/a.both", sig("body"), {ShapeVerdict::Fits, false, u"SIG"}},
        {"/d/a.both", sig("body", true), {ShapeVerdict::Mismatch, true, u"SIG"}},  // its signature is there
        {"/d/a.txt", "旅行の記録\n", {ShapeVerdict::Fits, false, u"テキスト"}},
        {"/d/a.txt", noise, {ShapeVerdict::Mismatch, true, u"テキスト"}},
        {"/d/a.txt", sig("\x01\x02"), {ShapeVerdict::Fits, false, u"SIG"}},  // not text: what it shows
        {"/d/README", noise, {}},  // text is never judged without a name that says so
        {"/d/a.ps", noise, {}},    // PostScript holds binary data
        {"/d/a.sig", "", {}},      // no answer changes an empty file
        // .db: judged as SQLite while enough of the header is in place.
        {"/d/a.db", kSqliteStart + "pages", {ShapeVerdict::Fits, false, u"SQLite"}},
        {"/d/a.DB",
         "SQLite\x91"
         "for\x03"
         "at 3\x7F"
         "pages" +
             std::string(486, '\0'),
         {ShapeVerdict::Mismatch, true, u"SQLite"}},
        {"/d/Thumbs.db", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + noise + noise, {}},  // another kind's .db
    };
    for (const Case& c : cases) {
        MemoryFile file(c.bytes);
        EXPECT_EQ(JudgeRestoredShape(file, c.name, types, kFormats), c.judged)
            << c.name << " " << c.bytes << " judged as "
            << std::string(c.judged.shownType.begin(), c.judged.shownType.end());
    }
}

std::string asText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The database encoded with the right answers' key, then decoded with the typed ones'.
std::string decodedWith(std::vector<std::uint8_t> file, std::u16string_view right,
                        std::u16string_view typed) {
    transformBlock(file, *BuildAnswerKey(right), 0);
    transformBlock(file, *BuildAnswerKey(typed), 0);
    return asText(file);
}

// Files named like an SQLite database, judged by the known kinds: a start
// that keeps enough of the header is surely a database with a wrong key; one
// that shows no kind at all is doubted, unless it is another kind's, text,
// random as an encrypted database, or not whole pages.
TEST(JudgeRestoredShapeTest, NamesOfSqliteDatabasesWhoseStartAWrongKeyHid) {
    const FakeOracle types;
    const auto database = testing::EmptySqliteDatabase(16);
    const std::u16string right = u"鈴木花子3月3日みかん";
    const std::string swappedSameLength = decodedWith(database, u"佐藤1985ポチ青", u"1985佐藤ポチ青");
    const std::string otherLength = decodedWith(database, right, u"みかん3月3日鈴木花子");
    const ShapeJudgement sure{ShapeVerdict::Mismatch, true, u"SQLite"};
    const ShapeJudgement doubted{ShapeVerdict::Mismatch, false, u"SQLite"};
    std::mt19937 generator(7);
    std::string random(16384, '\0');
    for (char& c : random) c = static_cast<char>(generator());
    const auto signed_ = [&](const std::string& signature) {
        return signature + otherLength.substr(signature.size());
    };
    struct Case {
        const char* name;
        std::string bytes;
        ShapeJudgement judged;
    } cases[] = {
        {"/d/people.db", asText(database), {ShapeVerdict::Fits, false, u"SQLite"}},
        {"/d/people.db", swappedSameLength, sure},
        {"/d/people.db", otherLength, doubted},
        {"/d/people.DB3", otherLength, doubted},
        {"/d/people.sqlite", otherLength, doubted},
        {"/d/people.sqlite3", otherLength, sure},  // a name the database lists settles the kind
        {"/d/vault.sqlite3", random, {}},          // ... yet an encrypted database is no wrong key's
        {"/d/people.db", otherLength.substr(0, otherLength.size() - 1), {}},  // not whole pages
        {"/d/vault.db", random, {}},                                          // encrypted: no key tells
        {"/d/list.db", std::string(4096, 'x'), {}},                           // text
        {"/d/Thumbs.db", signed_("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), {}},
        {"/d/index.db", signed_("\xCF\x9A\x57\x13"), {}},                             // GDBM
        {"/d/cache.db", signed_(std::string(12, '\x01') + "\x61\x15\x06\x00"s), {}},  // Berkeley DB
        {"/d/app.qm", otherLength, {ShapeVerdict::Mismatch, false, u"QM"}},
        {"/d/blob.bin", otherLength, {}},  // a name that means no kind
    };
    for (const Case& c : cases) {
        MemoryFile file(c.bytes);
        EXPECT_EQ(JudgeRestoredShape(file, c.name, types), c.judged) << c.name;
    }
}

struct Encoded {
    testing::TempDir folder;
    std::filesystem::path path = folder.file("letter.txt.qu1");
    std::string plain;
};

TEST(RestoredPreviewTest, DecodesThePrefixAndFewReadsElsewhereWithTheKeyAtTheirPhase) {
    const AnswerKey key({0x8D, 0xB2, 0x93, 0xA1, '1', '9', '8', '5', 0x83});
    Encoded encoded;
    while (encoded.plain.size() < 4 * kShapePrefixBytes) encoded.plain += "旅行の記録、一日目。\n";
    std::string bytes = encoded.plain;
    transformBlock({reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()}, key, 0);
    testing::writeBytes(encoded.path, bytes);

    g_bytesRead = 0;
    RestoredPreview preview(encoded.path, key);
    EXPECT_EQ(preview.size(), encoded.plain.size());
    ASSERT_EQ(preview.prefix().size(), kShapePrefixBytes);
    EXPECT_EQ(std::memcmp(preview.prefix().data(), encoded.plain.data(), kShapePrefixBytes), 0);
    EXPECT_LE(g_bytesRead, static_cast<long long>(kShapePrefixBytes));

    std::vector<std::uint8_t> out(1000);
    const std::uint64_t offset = 3 * kShapePrefixBytes + 7;  // not a multiple of the key's length
    ASSERT_EQ(preview.readAt(offset, out), out.size());
    EXPECT_EQ(std::memcmp(out.data(), encoded.plain.data() + offset, out.size()), 0);
    // The end of the file gives what is there; the budget of extra bytes
    // holds for all reads together.
    EXPECT_EQ(preview.readAt(encoded.plain.size() - 10, out), 10u);
    std::vector<std::uint8_t> large(2 * shapes::kExtraReadBytes);
    EXPECT_EQ(preview.readAt(0, large), shapes::kExtraReadBytes - 1010);
    EXPECT_EQ(preview.readAt(0, out), 0u);
    EXPECT_EQ(preview.bytesRead(), kShapePrefixBytes + shapes::kExtraReadBytes);
}

TEST(CheckRestoredShapeTest, RightAndWrongKeysOverAFileLongerThanThePrefix) {
    const AnswerKey right({0x8D, 0xB2, 0x93, 0xA1, '1', '9', '8', '5', 0x83});
    const AnswerKey wrong({0x8D, 0xBB, 0x93, 0xA1, '1', '9', '8', '5', 0x83});
    Encoded encoded;
    while (encoded.plain.size() < 4 * kShapePrefixBytes) encoded.plain += "旅行の記録、一日目。\n";
    transformBlock({reinterpret_cast<std::uint8_t*>(encoded.plain.data()), encoded.plain.size()}, right, 0);
    testing::writeBytes(encoded.path, encoded.plain);
    const FakeOracle types;
    EXPECT_EQ(CheckRestoredShape(encoded.path, encoded.folder.file("letter.txt"), right, types).verdict,
              ShapeVerdict::Fits);
    const ShapeJudgement slipped =
        CheckRestoredShape(encoded.path, encoded.folder.file("letter.txt"), wrong, types);
    EXPECT_EQ(slipped, (ShapeJudgement{ShapeVerdict::Mismatch, true, u"テキスト"}));
}

TEST(CheckRestoredShapeTest, AnUnreadableFileIsAFileError) {
    const FakeOracle types;
    EXPECT_THROW(CheckRestoredShape("/nonexistent/a.txt.qu1", "/nonexistent/a.txt", AnswerKey({1}), types),
                 FileError);
}

}  // namespace
}  // namespace anshou
