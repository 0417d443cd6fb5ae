// SPDX-License-Identifier: MIT
// The question file: names, layout in code page 932 with CR LF, and reading
// back files of every line-ending shape.

#include "tests/support/scratch_dir.hpp"
#include "core/disk/file_io.hpp"
#include "core/files/question_file.hpp"

#include <gtest/gtest.h>

using namespace anshou;
using anshou::testing::ScratchDir;
using anshou::testing::slurp;
using anshou::testing::spit;

namespace {

// The questions as the encoding run writes them into its working file.
void writeQuestionsTo(const std::filesystem::path& path, const std::vector<QuestionEntry>& entries) {
    // Closed before the helper returns, so the tests that read the path afterwards find a finished
    // file.
    File file = File::open(path, File::Mode::CreateNew);
    writeQuestions(file, entries);
    file.close();
}

}  // namespace

// The question runs up to the first LF and the answer from there to the second, so "q\na\nextra"
// drops "extra". Blanks are kept on both sides. joinAnswers puts the answers together in entry
// order with nothing between them: "ab" and "c" give "abc".
TEST(QuestionEntryTest, SplitsAtTheFirstLfAndStopsTheAnswerAtTheNext) {
    EXPECT_EQ(splitEntryLine(u"問い\n答え").question, u"問い");
    EXPECT_EQ(splitEntryLine(u"問い\n答え").answer, u"答え");
    EXPECT_EQ(splitEntryLine(u"q\na\nextra").answer, u"a");
    EXPECT_EQ(splitEntryLine(u" \n ").question, u" ");
    EXPECT_EQ(joinAnswers({{u"q1", u"ab"}, {u"q2", u"c"}}), u"abc");
}

// The suffix is added after the extension instead of taking its place, so report.doc and
// report.txt in one folder get question files of different names.
TEST(QuestionFileTest, SuffixesFollowTheWholeName) {
    EXPECT_EQ(questionFilePathFor("/d/report.doc"), std::filesystem::path("/d/report.doc.mon"));
    EXPECT_EQ(encodedFilePathFor("/d/report.doc"), std::filesystem::path("/d/report.doc.qu1"));
}

// The expected bytes hold none of the answers: the file lies beside the encoded one, and an answer
// in it would give the key away. The last question ends in CR LF too.
TEST(QuestionFileTest, WritesQuestionsOnlyInCodePage932WithCrLf) {
    ScratchDir dir;
    writeQuestionsTo(dir / "report.doc.mon", {{u"好きな色は？", u"あお"}, {u"ｱｲｳ", u"x"}, {u"pet", u"dog"}});
    // 好きな色は？ in code page 932, then the half-width katakana, one byte each.
    EXPECT_EQ(slurp(dir / "report.doc.mon"),
              "\x8D\x44\x82\xAB\x82\xC8\x90\x46\x82\xCD\x81\x48\r\n"
              "\xB1\xB2\xB3\r\n"
              "pet\r\n");
    EXPECT_EQ(ReadQuestionFile(dir / "report.doc.mon"),
              (std::vector<std::u16string>{u"好きな色は？", u"ｱｲｳ", u"pet"}));
}

// A CR ends a line and takes an LF right after it along; an LF without a CR before it is text. An
// unfinished last line counts, yet a file that is nothing but one line end gives no question,
// while two line ends give two empty ones.
TEST(QuestionFileTest, ReadsEveryLineEndingShape) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> questions;
    };
    // U+30FB takes the place of bytes that do not decode. A lead byte before CR leaves the CR to
    // end the line, while 81 20 is used up as a pair, so the blank is gone and only "z" follows.
    // The NUL case passes its length, 5, because a plain literal would stop at the NUL.
    const Case cases[] = {
        {"empty file", "", {}},
        {"one empty line", "\r\n", {}},
        {"lone CR", "\r", {}},
        {"three lines", "a\r\nb\r\nc\r\n", {u"a", u"b", u"c"}},
        {"last line without CR LF", "a\r\nb\r\nc", {u"a", u"b", u"c"}},
        {"empty line between two", "a\r\n\r\nc\r\n", {u"a", u"", u"c"}},
        {"two empty lines", "\r\n\r\n", {u"", u""}},
        {"CR alone ends a line", "a\rb\r", {u"a", u"b"}},
        {"LF alone stays in the line", "a\nb\nc\n", {u"a\nb\nc\n"}},
        {"CR CR LF", "a\r\r\nb", {u"a", u"", u"b"}},
        {"NUL byte kept", std::string("a\0b\r\n", 5), {std::u16string(u"a\0b", 3)}},
        {"lead byte cut by the line end", "\x82\r\nx", {u"\u30FB", u"x"}},
        {"invalid trail byte", "\x81\x20z", {u"\u30FBz"}},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spit(dir / "q.mon", c.bytes);
        EXPECT_EQ(ReadQuestionFile(dir / "q.mon"), c.questions);
    }
}

TEST(QuestionFileTest, ReadsLinesThatCrossBlockBoundaries) {
    ScratchDir dir;
    // A CR at the very end of a block with its LF in the next one, and a
    // line far longer than a block.
    std::string bytes(kBlockSize - 1, 'a');
    // The letters fill offsets 0 to kBlockSize - 2, so the CR lands on kBlockSize - 1 and the LF
    // on kBlockSize. A reader that forgot the CR between blocks would put the LF at the head of
    // the next question.
    bytes += "\r\n";
    bytes += std::string(3 * kBlockSize, 'b');
    bytes += "\r\nc";
    spit(dir / "q.mon", bytes);
    const auto questions = ReadQuestionFile(dir / "q.mon");
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0], std::u16string(kBlockSize - 1, u'a'));
    EXPECT_EQ(questions[1], std::u16string(3 * kBlockSize, u'b'));
    EXPECT_EQ(questions[2], u"c");
}

// The count shows a lost or doubled line. The last entry, number 99999, ends in the digit 9, so a
// shift by one would show there as well.
TEST(QuestionFileTest, ManyQuestionsRoundTrip) {
    ScratchDir dir;
    std::vector<QuestionEntry> entries;
    entries.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        entries.push_back({u"問" + std::u16string(1, char16_t(u'0' + i % 10)), u"a"});
    writeQuestionsTo(dir / "many.mon", entries);
    const auto questions = ReadQuestionFile(dir / "many.mon");
    ASSERT_EQ(questions.size(), entries.size());
    EXPECT_EQ(questions[99999], entries[99999].question);
}

TEST(QuestionFileTest, ErrorsNameTheFile) {
    ScratchDir dir;
    try {
        ReadQuestionFile(dir / "missing.mon");
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.op(), FileOp::Open);
        EXPECT_EQ(error.path(), dir / "missing.mon");
        EXPECT_EQ(error.errorCode(), ENOENT);
    }
    // The question file's place is taken by a folder.
    std::filesystem::create_directory(dir / "x.mon");
    // Just the error type is checked, since a folder may be refused at the open or at the first
    // read.
    EXPECT_THROW(ReadQuestionFile(dir / "x.mon"), FileError);
}
