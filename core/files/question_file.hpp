// SPDX-License-Identifier: MIT
#pragma once
// The question file beside a chosen file: its questions, one line each, in
// code page 932, every line ended by CR LF. It never holds an answer.

#include "core/disk/file_io.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace anshou {

// One line of the main window's question list.
struct QuestionEntry {
    std::u16string question;
    std::u16string answer;
};

// A list line is the question, LF, the answer: the question is the text
// before the first LF, the answer the text up to the next LF or the end.
QuestionEntry splitEntryLine(std::u16string_view line);

// The answers of all entries, in order, joined with nothing between them.
std::u16string joinAnswers(const std::vector<QuestionEntry>& entries);

// chosen + ".mon" and chosen + ".qu1": the suffix goes after the whole name.
std::filesystem::path questionFilePathFor(const std::filesystem::path& chosen);
std::filesystem::path encodedFilePathFor(const std::filesystem::path& chosen);

// The entries' questions, one line each, ended by CR LF, written to file
// (the encoding run's working file, beside its encoded file's).
void writeQuestions(File& file, const std::vector<QuestionEntry>& entries);

// Questions are short: a larger question file is no question file, and is
// refused before it is read. The writers refuse it too, since a question file
// that could not be read back would leave its encoded file unrestorable.
inline constexpr std::int64_t kMaxQuestionFileBytes = 16 * 1024 * 1024;

// The length in bytes of the question file that the entries give.
std::int64_t questionFileSize(const std::vector<QuestionEntry>& entries);
// Throws FileError (Write, questionFile, EFBIG) when that length is over the limit.
void checkQuestionFileSize(const std::filesystem::path& questionFile,
                           const std::vector<QuestionEntry>& entries);

// The questions of a question file, in file order. Lines end at CR or CR LF
// (a lone LF stays inside its line); a file with no text, or with one empty
// line only, holds no questions. Only a regular file is read (FileError
// ENOTSUP otherwise), and only up to kMaxQuestionFileBytes (FileError EFBIG
// beyond).
std::vector<std::u16string> ReadQuestionFile(const std::filesystem::path& questionFile);

// A question as the window shows it: the whole line, with a NUL byte (which
// a label would take for the end of the text) shown as U+2400 (␀).
std::u16string shownQuestion(std::u16string question);

}  // namespace anshou
