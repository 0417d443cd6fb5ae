#pragma once
// Writing the encoded file of a chosen file.

#include "answer_key.hpp"
#include "run_control.hpp"

#include <filesystem>

namespace anshou {

// Opens the chosen file for reading, replaces its encoded file (chosen +
// ".qu1") and transforms one into the other. On failure the half-written
// encoded file is removed, so no truncated file passes for a complete one,
// and the FileError is rethrown.
void EncodeFile(const std::filesystem::path& chosen, const AnswerKey& key,
                const RunControl& control = noRunControl());

}  // namespace anshou
