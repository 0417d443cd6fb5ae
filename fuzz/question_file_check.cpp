// SPDX-License-Identifier: MIT
// What must hold for the question file reader on any bytes, and why:
// - the questions are the lines, split here on the bytes without the reader's
//   code: a line ends at CR or CR LF, a last line without an end counts, a
//   lone LF stays in its line, and a file of one empty line has none; each
//   question is its line decoded;
// - no question holds a CR;
// - re-encoding a question gives the line's bytes back in length: every byte
//   sequence of the table decodes to a unit that encodes to as many bytes,
//   save a lead byte that ends the line (one byte, U+30FB, two bytes); so
//   the length is the line's or one more;
// - the table gives every decoded unit bytes that decode to it again, so a
//   question file written with these questions reads back as the same
//   questions.

#include "fuzz/question_file_check.hpp"

#include "core/cipher/cp932.hpp"
#include "fuzz/fuzz_check.hpp"
#include "core/files/question_file.hpp"
#include "tests/support/question_file_writer.hpp"
#include "fuzz/scratch_file.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace anshou::fuzz {

namespace {

std::vector<std::string_view> linesOf(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t cr = bytes.find('\r', start);
        if (cr == std::string_view::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, cr - start));
        start = cr + 1;
        if (start < bytes.size() && bytes[start] == '\n') ++start;
    }
    if (lines.size() == 1 && lines.front().empty()) lines.clear();
    return lines;
}

// Equal texts; memcmp rather than the unit-by-unit loop of char16_t's
// traits, which dominates with the lines of more than a block.
bool same(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

bool same(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return same(x, y); });
}

}  // namespace

void checkQuestionFile(std::string_view fileBytes) {
    const auto chosen = scratchDir() / "chosen";
    const auto questionFile = questionFilePathFor(chosen);
    writeScratchFile(questionFile,
                     {reinterpret_cast<const std::uint8_t*>(fileBytes.data()), fileBytes.size()});

    const std::vector<std::u16string> questions = ReadQuestionFile(questionFile);
    const std::vector<std::string_view> lines = linesOf(fileBytes);
    FUZZ_CHECK(questions.size() == lines.size());

    std::vector<QuestionEntry> entries;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const std::u16string& question = questions[i];
        FUZZ_CHECK(same(question, cp932::decode(lines[i])));
        FUZZ_CHECK(question.find(u'\r') == std::u16string::npos);

        const std::string reencoded = cp932::encode(question);
        FUZZ_CHECK(reencoded.size() >= lines[i].size());
        FUZZ_CHECK(reencoded.size() <= lines[i].size() + 1);
        FUZZ_CHECK(same(cp932::decode(reencoded), question));
        entries.push_back({question, u"answer"});
    }

    anshou::testing::writeQuestionFile(chosen, entries);
    FUZZ_CHECK(same(ReadQuestionFile(questionFile), questions));
}

}  // namespace anshou::fuzz
