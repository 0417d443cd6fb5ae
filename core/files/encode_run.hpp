// SPDX-License-Identifier: MIT
#pragma once
// The encoding run: the question file and the encoded file of a chosen file.

#include "core/cipher/answer_key.hpp"
#include "core/files/question_file.hpp"
#include "core/disk/run_control.hpp"

#include <filesystem>
#include <vector>

namespace anshou {

// Writes the entries' questions to the question file (chosen + ".mon") and
// the chosen file under the key to the encoded file (chosen + ".qu1").
//
// The chosen file must open for reading and be a regular file, and both
// outputs must be replaceable (see StagedFile), before anything is written.
// Both new files are written beside their outputs and flushed to the disk;
// only then are both put in place together (commitPair) and the folder
// flushed. Room for the encoded file is set aside on the disk first, so a
// disk too full fails before anything is written. On any failure, and on RunCancelled, the working files are removed
// and the earlier pair stays byte for byte; the error is rethrown, naming in
// leftBehind() any working file that could not be removed. A chosen file
// whose length, modification or change time differs at the end from the
// start is FileError(Changed). A failure of the last flush, with the new
// pair in place, is FileError(InPlaceUnconfirmed). When the new question
// file could not be put in place and the earlier encoded file could not go
// back, the error's splitPair() says where each file of both pairs is and
// nothing of them is removed.
struct EncodeOutcome {
    // The earlier encoded file, still beside the new pair because it could
    // not be removed; empty when it was. The user is told of it once.
    std::filesystem::path earlierLeftBeside;
};

EncodeOutcome EncodeFile(const std::filesystem::path& chosen, const std::vector<QuestionEntry>& entries,
                         const AnswerKey& key, const RunControl& control = noRunControl());

}  // namespace anshou
