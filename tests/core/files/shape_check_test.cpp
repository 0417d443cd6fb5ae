// SPDX-License-Identifier: MIT
// The restoration's shape check on its own: the text rules, the judgement
// against a name's shape, and that it reads no more than its first block.

#include "core/files/shape_check.hpp"

#include "core/cipher/cp932.hpp"
#include "tests/support/temp_dir.hpp"
#include "core/cipher/transform.hpp"

#include <gtest/gtest.h>

#include <map>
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
namespace {

using namespace std::string_literals;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ReadsAsTextTest, EncodingsAndControlBytes) {
    const std::string utf8 = "旅行の記録\r\n\t合計 12,800 円\f";
    std::string utf16le("\xFF\xFE", 2);
    for (char16_t unit : std::u16string(u"旅行\r\n")) utf16le += {char(unit & 0xFF), char(unit >> 8)};
    std::string utf16be("\xFE\xFF", 2);
    for (char16_t unit : std::u16string(u"旅行\r\n")) utf16be += {char(unit >> 8), char(unit & 0xFF)};
    const std::pair<std::string, bool> cases[] = {
        {"plain ASCII, tab\tand form feed\f", true},
        {utf8, true},
        {"\xEF\xBB\xBF" + utf8, true},                    // with its byte order mark
        {cp932::encode(u"旅行の記録\r\nｶﾀｶﾅ 〜"), true},  // code page 932, half-width kana too
        {utf16le, true},
        {utf16be, true},
        {utf8.substr(0, 4), true},                    // 旅 whole, 行 cut after its first byte
        {cp932::encode(u"旅行").substr(0, 3), true},  // a lead byte cut from its trail
        {std::string("text\0more", 9), false},        // NUL
        {"bell \x07", false},
        {"escape \x1B[0m", false},
        {"delete \x7F", false},
        {"\xC2\x85 next line", false},         // a C1 control in UTF-8
        {"\xE6\x20 ", false},                  // cut, but not at the end
        {"\xE0\x80\x80", false},               // overlong
        {"\xED\xA0\x80", false},               // a surrogate in UTF-8
        {"\x81\x20 no trail", false},          // code page 932 lead with no trail
        {"\xFF\xFE\x00\xD8\x41\x00"s, false},  // UTF-16: a high surrogate alone
        {"\xFF\xFE\x07\x00"s, false},          // UTF-16: a control unit
        {"\xFF\xFE\x3D\xD8"s, true},           // UTF-16: a surrogate pair cut at the end
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ReadsAsText(bytesOf(text)), expected) << text;
}

// Shapes by extension; signature names fit bytes that start with "SIG".
class FakeOracle final : public FileTypeOracle {
public:
    NameShape shapeOfName(const std::filesystem::path& name) const override {
        ++asked;
        static const std::map<std::string, NameShape> shapes = {
            {".sig", NameShape::Signature}, {".txt", NameShape::Text}, {"", NameShape::Text}};
        const auto found = shapes.find(name.extension().string());
        return found == shapes.end() ? NameShape::Unknown : found->second;
    }
    bool startFitsName(std::span<const std::uint8_t> start, const std::filesystem::path&) const override {
        return start.size() >= 3 && start[0] == 'S' && start[1] == 'I' && start[2] == 'G';
    }
    mutable int asked = 0;
};

TEST(JudgeShapeTest, EachShapeOfName) {
    const FakeOracle oracle;
    const std::string text = "旅行の記録\n";
    const std::string binary("SIG\0\x01\x02", 6);
    const std::string noise("\x13\x9A\0\xF0", 4);
    struct Case {
        const char* name;
        const std::string& bytes;
        ShapeVerdict verdict;
    } cases[] = {
        {"/d/a.sig", binary, ShapeVerdict::Fits},
        {"/d/a.sig", noise, ShapeVerdict::Mismatch},
        {"/d/a.sig", text, ShapeVerdict::Mismatch},
        {"/d/a.txt", text, ShapeVerdict::Fits},
        {"/d/a.txt", noise, ShapeVerdict::Mismatch},
        {"/d/a.bin", noise, ShapeVerdict::NotChecked},
        // No extension: never judged, whatever the desktop says of the name.
        {"/d/README", noise, ShapeVerdict::NotChecked},
    };
    for (const Case& c : cases) EXPECT_EQ(JudgeShape(bytesOf(c.bytes), c.name, oracle), c.verdict) << c.name;
    // No answer changes an empty file.
    EXPECT_EQ(JudgeShape({}, "/d/a.sig", oracle), ShapeVerdict::NotChecked);
}

TEST(CheckRestoredShapeTest, DecodesTheStartWithTheKeyAndReadsNoMoreThanOneBlock) {
    testing::TempDir folder;
    const AnswerKey right({0x8D, 0xB2, 0x93, 0xA1, '1', '9', '8', '5', 0x83});
    const AnswerKey wrong({0x8D, 0xBB, 0x93, 0xA1, '1', '9', '8', '5', 0x83});
    // A text file four blocks long, encoded: only its first block is read.
    std::string content;
    while (content.size() < 4 * kShapeCheckBytes) content += "旅行の記録、一日目。\n";
    transformBlock({reinterpret_cast<std::uint8_t*>(content.data()), content.size()}, right, 0);
    const auto encoded = folder.file("letter.txt.qu1");
    testing::writeBytes(encoded, content);

    const FakeOracle oracle;
    g_bytesRead = 0;
    EXPECT_EQ(CheckRestoredShape(encoded, folder.file("letter.txt"), right, oracle), ShapeVerdict::Fits);
    EXPECT_LE(g_bytesRead, static_cast<long long>(kShapeCheckBytes));
    EXPECT_GT(g_bytesRead, 0);
    g_bytesRead = 0;
    EXPECT_EQ(CheckRestoredShape(encoded, folder.file("letter.txt"), wrong, oracle), ShapeVerdict::Mismatch);
    EXPECT_LE(g_bytesRead, static_cast<long long>(kShapeCheckBytes));

    // A short file is read whole, and a name that tells nothing not at all.
    testing::writeBytes(encoded, content.substr(0, 100));
    EXPECT_EQ(CheckRestoredShape(encoded, folder.file("letter.txt"), right, oracle), ShapeVerdict::Fits);
    g_bytesRead = 0;
    EXPECT_EQ(CheckRestoredShape(encoded, folder.file("letter.bin"), wrong, oracle),
              ShapeVerdict::NotChecked);
    EXPECT_EQ(g_bytesRead, 0);
}

TEST(CheckRestoredShapeTest, AnUnreadableFileIsAFileError) {
    const FakeOracle oracle;
    EXPECT_THROW(CheckRestoredShape("/nonexistent/a.txt.qu1", "/nonexistent/a.txt", AnswerKey({1}), oracle),
                 FileError);
}

}  // namespace
}  // namespace anshou
