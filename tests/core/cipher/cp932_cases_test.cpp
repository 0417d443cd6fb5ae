// SPDX-License-Identifier: MIT
// The characters users meet most, and the decoding rules, as readable cases.

#include "core/cipher/cp932.hpp"

#include <gtest/gtest.h>

#include <vector>

#include <string>

namespace anshou {
namespace {

// Checks the converter against small tables of named cases, one test per row, with strings written
// out by hand. Encode rows run both ways: text to bytes, then the same bytes back to text, which
// need not be the text they came from. Decode rows run one way and hold byte sequences that are
// cut short or unlisted as well as good ones. Two plain tests cover appending single units and
// listing the characters that cannot be encoded. The cases share no state and can run in any
// order.
struct EncodeCase {
    const char* name;
    std::u16string text;
    std::string bytes;
    std::u16string back;  // what decoding the bytes gives, e.g. in a question file
};

// GoogleTest finds this by argument type and prints the row's name in messages in place of the raw
// bytes of the struct. It has to stay in the namespace of EncodeCase to be found.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class Cp932Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Cp932Encode, GivesTheWindowsBytes) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(cp932::encode(c.text), c.bytes);
    // Decodes the bytes from the row, not the encoder's result, so a fault in encode does not also
    // show up as one in decode.
    EXPECT_EQ(cp932::decode(c.bytes), c.back);
}

// Several texts may share their bytes: U+301C and U+FF5E both give 81 60, and decoding gives
// U+FF5E for either, so only the second comes back unchanged. The last argument makes each row's
// name part of the test name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Characters, Cp932Encode,
    ::testing::Values(EncodeCase{"ascii_letter", u"A", "A", u"A"}, EncodeCase{"tab", u"\t", "\x09", u"\t"},
                      EncodeCase{"control_0080", u"\u0080", "\x80", u"\u0080"},
                      EncodeCase{"halfwidth_katakana_a", u"\uFF71", "\xB1", u"\uFF71"},              // ｱ
                      EncodeCase{"hiragana_a", u"\u3042", "\x82\xA0", u"\u3042"},                    // あ
                      EncodeCase{"kanji_kan", u"\u6F22", "\x8A\xBF", u"\u6F22"},                     // 漢
                      EncodeCase{"fullwidth_tilde", u"\uFF5E", "\x81\x60", u"\uFF5E"},               // ～
                      EncodeCase{"wave_dash_as_fullwidth_tilde", u"\u301C", "\x81\x60", u"\uFF5E"},  // 〜
                      EncodeCase{"parallel_to", u"\u2225", "\x81\x61", u"\u2225"},                   // ∥
                      EncodeCase{"double_vertical_line_as_parallel", u"\u2016", "\x81\x61", u"\u2225"},  // ‖
                      EncodeCase{"fullwidth_minus", u"\uFF0D", "\x81\x7C", u"\uFF0D"},                // －
                      EncodeCase{"minus_sign_as_fullwidth_minus", u"\u2212", "\x81\x7C", u"\uFF0D"},  // −
                      EncodeCase{"horizontal_bar", u"\u2015", "\x81\x5C", u"\u2015"},                 // ―
                      EncodeCase{"em_dash_as_horizontal_bar", u"\u2014", "\x81\x5C", u"\u2015"},      // —
                      EncodeCase{"best_fit_e_acute", u"\u00E9", "e", u"e"},                           // é
                      EncodeCase{"best_fit_yen", u"\u00A5", "\x5C", u"\\"},                           // ¥
                      EncodeCase{"unmappable_hangul", u"\uAC00", "?", u"?"},
                      EncodeCase{"lone_high_surrogate", std::u16string(1, char16_t(0xD83D)), "?", u"?"},
                      EncodeCase{"lone_low_surrogate", std::u16string(1, char16_t(0xDE00)), "?", u"?"},
                      EncodeCase{"outside_bmp_gives_two", u"\U0001F600", "??", u"??"},  // 😀
                      EncodeCase{"eudc_f8f0", u"\uF8F0", "\xA0", u"\uF8F0"},
                      EncodeCase{"eudc_f8f1_to_f8f3", u"\uF8F1\uF8F2\uF8F3", "\xFD\xFE\xFF",
                                 u"\uF8F1\uF8F2\uF8F3"},
                      EncodeCase{"mixed_text", u"a\u3042\uFF71\t\u6F22", "a\x82\xA0\xB1\t\x8A\xBF",
                                 u"a\u3042\uFF71\t\u6F22"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp932AppendUnit, AddsToWhatIsThere) {
    std::string out = "x";
    cp932::appendUnit(out, u'\u3042');
    cp932::appendUnit(out, u'A');
    cp932::appendUnit(out, char16_t(0xD800));
    // The "x" stays in front, the kana adds 82 A0, the letter one byte and the lone surrogate a
    // '?'. The literal is split because a hex escape runs on over following hex digits, and
    // "\xA0A" would be one escape.
    EXPECT_EQ(out,
              "x\x82\xA0"
              "A?");
}

// The bytes are built from a plain literal, which ends at its first zero byte; a row with a zero
// byte inside needs a string made with an explicit length.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Cp932Decode : public ::testing::TestWithParam<DecodeCase> {};

// What encode would turn into '?': each such character once, in order, a
// pair as one; what the best-fit table maps to a look-alike is held.
TEST(Cp932Unrepresentable, NamesEachCharacterThatBecomesAQuestionMark) {
    using List = std::vector<std::u16string>;
    // A '?' already in the text is not reported, nor are é and the wave dash, which encode to a
    // look-alike.
    EXPECT_EQ(cp932::unrepresentableCharacters(u"ねこ?Café〜ｶﾅ"), List{});
    // The emoji occurs twice but is listed once, at its first place, as a string of two units.
    EXPECT_EQ(cp932::unrepresentableCharacters(u"😺ねこ😺감사"), (List{u"😺", u"감", u"사"}));
    EXPECT_EQ(cp932::unrepresentableCharacters(u"a\xD800"
                                               u"b"),
              List{u"\xD800"});
    for (const auto& character : cp932::unrepresentableCharacters(u"😺감€"))
        EXPECT_NE(cp932::encode(character).find_first_not_of('?'), 0u) << "held but named";
}

TEST_P(Cp932Decode, FollowsTheWindowsRules) { EXPECT_EQ(cp932::decode(GetParam().bytes), GetParam().text); }

// The pairs of rows show how bytes are grouped. In 85 81 40 the lead 85 takes 81 as its trail, the
// pair is unlisted and gives U+30FB, and 40 is left to stand alone as '@'. In 81 81 40 the first
// two bytes are a listed pair, so only the '@' is the same.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Cp932Decode,
    ::testing::Values(
        DecodeCase{"empty", "", u""}, DecodeCase{"lead_byte_at_end", "A\x82", u"A\u30FB"},
        DecodeCase{"lead_byte_alone", "\xFC", u"\u30FB"},
        DecodeCase{"unlisted_trail_takes_both_bytes",
                   "\x81\x7F"
                   "A",
                   u"\u30FBA"},
        DecodeCase{"control_byte_as_unlisted_trail",
                   "\x82\x0A"
                   "b",
                   u"\u30FBb"},
        DecodeCase{"lead_with_a_single_listed_trail", "\x85\x40\x85\x41", u"\u30FB\u30FB"},
        DecodeCase{"lead_byte_taken_as_trail", "\x85\x81\x40", u"\u30FB@"},
        DecodeCase{"pair_then_single", "\x81\x81\x40", u"\uFF1D@"},  // ＝ @
        DecodeCase{"eudc_single_bytes", "\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
        DecodeCase{"windows_forms_stay", "\x81\x60\x81\x61\x81\x7C\x81\x5C", u"\uFF5E\u2225\uFF0D\u2015"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace anshou
