// SPDX-License-Identifier: MIT
// The key is the code page 932 bytes of the answers joined in order.

#include "core/cipher/answer_key.hpp"
#include "core/files/question_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace anshou {
namespace {

std::vector<std::uint8_t> keyBytes(std::u16string_view text) {
    const std::optional<AnswerKey> key = BuildAnswerKey(text);
    if (!key) return {};
    return {key->bytes().begin(), key->bytes().end()};
}

struct KeyCase {
    const char* name;
    std::u16string text;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Cp932AnswerKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Cp932AnswerKey, HoldsTheBytesOfTheText) {
    const std::optional<AnswerKey> key = BuildAnswerKey(GetParam().text);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(keyBytes(GetParam().text), GetParam().bytes);
    EXPECT_EQ(key->size(), GetParam().bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Cp932AnswerKey,
    ::testing::Values(KeyCase{"three_letters", u"abc", {0x61, 0x62, 0x63}},
                      KeyCase{"two_byte_character_lead_first", u"\u3042", {0x82, 0xA0}},  // あ
                      KeyCase{"halfwidth_katakana_one_byte", u"\uFF71", {0xB1}},          // ｱ
                      KeyCase{"tab_one_byte", u"\t", {0x09}},
                      KeyCase{"outside_bmp_two_question_marks", u"\U0001F600", {0x3F, 0x3F}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp932AnswerKeyText, EmptyTextGivesNoKey) {
    EXPECT_FALSE(BuildAnswerKey(u"").has_value());
    EXPECT_FALSE(BuildAnswerKey(joinAnswers({{u"q1", u""}, {u"q2", u""}})).has_value());
}

// Only the joined text counts: where one answer ends and the next begins
// makes no difference, and the key is the answers' bytes one after another.
TEST(Cp932AnswerKeyText, SplittingTheAnswersDifferentlyGivesTheSameKey) {
    const std::u16string joinedOne = joinAnswers({{u"q1", u"ab"}, {u"q2", u"\u3042c"}});
    const std::u16string joinedTwo = joinAnswers({{u"q1", u"a"}, {u"q2", u"b\u3042"}, {u"q3", u"c"}});
    const std::vector<std::uint8_t> expected = {0x61, 0x62, 0x82, 0xA0, 0x63};
    EXPECT_EQ(keyBytes(joinedOne), expected);
    EXPECT_EQ(keyBytes(joinedTwo), expected);
}

// The same answer typed on Linux (〜) and on Windows (～) opens the same file.
TEST(Cp932AnswerKeyText, LinuxAndWindowsFormsGiveTheSameKey) {
    EXPECT_EQ(keyBytes(u"1\u301C2\u2212\u2014\u2016"), keyBytes(u"1\uFF5E2\uFF0D\u2015\u2225"));
}

}  // namespace
}  // namespace anshou
