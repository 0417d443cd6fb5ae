// SPDX-License-Identifier: MIT
#pragma once
// The properties of the question file reader, checked on one file's bytes.
// Shared by the fuzz target for short files and the one for files that
// cross a read block.

#include <string_view>

namespace anshou::fuzz {

void checkQuestionFile(std::string_view fileBytes);

}  // namespace anshou::fuzz
