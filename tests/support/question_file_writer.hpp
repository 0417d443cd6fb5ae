// SPDX-License-Identifier: MIT
#pragma once
// A question file on its own, without an encoded file beside it, for tests
// that need one to load (the product only ever writes the two together).
// Plain C++: usable from every test.

#include "core/disk/staged_file.hpp"
#include "core/files/question_file.hpp"

#include <filesystem>
#include <vector>

namespace anshou::testing {

// chosen + ".mon" holding the entries' questions, written as every output is.
inline void writeQuestionFile(const std::filesystem::path& chosen,
                              const std::vector<QuestionEntry>& entries) {
    const std::filesystem::path questionFile = questionFilePathFor(chosen);
    checkQuestionFileSize(questionFile, entries);
    StagedFile staged = StagedFile::create(questionFile);
    writeQuestions(staged.file(), entries);
    commit(staged);
}

}  // namespace anshou::testing
