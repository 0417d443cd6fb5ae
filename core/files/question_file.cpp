// SPDX-License-Identifier: MIT
#include "core/files/question_file.hpp"

#include "core/cipher/cp932.hpp"
#include "core/disk/file_io.hpp"

#include <memory>
#include <vector>

namespace anshou {

// Cuts at the first LF and ends the answer at the second, dropping what follows: "Q\nA\nx" gives
// "Q" and "A". Without an LF the whole line is the question and the answer is empty.
QuestionEntry splitEntryLine(std::u16string_view line) {
    const auto firstLf = line.find(u'\n');
    if (firstLf == std::u16string_view::npos) return {std::u16string(line), {}};
    const auto rest = line.substr(firstLf + 1);
    return {std::u16string(line.substr(0, firstLf)), std::u16string(rest.substr(0, rest.find(u'\n')))};
}

// Nothing separates the answers: "ab" and "c" give "abc", the same as "a" and "bc".
std::u16string joinAnswers(const std::vector<QuestionEntry>& entries) {
    std::u16string joined;
    for (const auto& entry : entries) joined += entry.answer;
    return joined;
}

std::filesystem::path questionFilePathFor(const std::filesystem::path& chosen) {
    auto path = chosen;
    // Appended after any extension, so "a.txt" becomes "a.txt.mon".
    path += ".mon";
    return path;
}

std::filesystem::path encodedFilePathFor(const std::filesystem::path& chosen) {
    auto path = chosen;
    path += ".qu1";
    return path;
}

void writeQuestions(File& file, const std::vector<QuestionEntry>& entries) {
    std::string block;
    for (const auto& entry : entries) {
        block += cp932::encode(entry.question);
        block += "\r\n";
        // Tested only between entries, so a block may exceed kBlockSize by part of one line.
        if (block.size() >= kBlockSize) {
            file.write({reinterpret_cast<const std::uint8_t*>(block.data()), block.size()});
            block.clear();
        }
    }
    file.write({reinterpret_cast<const std::uint8_t*>(block.data()), block.size()});
}

// Must count just what writeQuestions puts out: questions of 3 and 0 encoded bytes give 5 + 2 = 7.
std::int64_t questionFileSize(const std::vector<QuestionEntry>& entries) {
    std::int64_t size = 0;
    for (const auto& entry : entries)
        size += static_cast<std::int64_t>(cp932::encode(entry.question).size()) + 2;
    return size;
}

// EncodeFile calls this before it creates its working files. The limit is the one ReadQuestionFile
// applies, and a size equal to it passes.
void checkQuestionFileSize(const std::filesystem::path& questionFile,
                           const std::vector<QuestionEntry>& entries) {
    if (questionFileSize(entries) > kMaxQuestionFileBytes)
        throw FileError(FileOp::Write, questionFile, EFBIG);
}

std::vector<std::u16string> ReadQuestionFile(const std::filesystem::path& questionFile) {
    File file = File::open(questionFile, File::Mode::Read);
    if (file.size() > kMaxQuestionFileBytes) throw FileError(FileOp::Read, questionFile, EFBIG);
    std::vector<std::u16string> lines;
    std::string line;       // bytes of the line being read
    bool lineOpen = false;  // a line has begun (even an empty one)
    // Kept across reads, since a CR may end one block and its LF start the next.
    bool afterCr = false;   // an LF right after a CR belongs to that CR
    // Filled by every read before use, so it need not be zeroed.
    const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kBlockSize]);
    std::int64_t total = 0;
    for (;;) {
        const std::size_t got = file.read({block.get(), kBlockSize});
        // A size said at opening is not a promise: the file may have grown.
        total += static_cast<std::int64_t>(got);
        if (total > kMaxQuestionFileBytes) throw FileError(FileOp::Read, questionFile, EFBIG);
        for (std::size_t i = 0; i < got; ++i) {
            const char byte = static_cast<char>(block[i]);
            if (afterCr) {
                afterCr = false;
                if (byte == '\n') continue;
            }
            // Only a CR ends a line, and a lone LF stays in it: "a\r\nb\nc\r" gives "a" and
            // "b\nc". No CP932 double-byte character contains the CR byte, so none is split here.
            if (byte == '\r') {
                lines.push_back(cp932::decode(line));
                line.clear();
                lineOpen = false;
                afterCr = true;
            } else {
                line += byte;
                lineOpen = true;
            }
        }
        // A short read counts as the end; a file of exactly kBlockSize bytes takes a second read,
        // which gets 0.
        if (got < kBlockSize) break;
    }
    file.close();
    // The last line may lack its CR.
    if (lineOpen) lines.push_back(cp932::decode(line));
    // A file holding just one line end reads as having no questions, like an empty one; two empty
    // lines are kept.
    if (lines.size() == 1 && lines.front().empty()) lines.clear();
    return lines;
}

std::u16string shownQuestion(std::u16string question) {
    // One character replaces one, so the length and all positions stay the same.
    for (char16_t& c : question)
        if (c == u'\0') c = u'\u2400';
    return question;
}

}  // namespace anshou
