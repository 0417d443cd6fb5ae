// SPDX-License-Identifier: MIT
// The question file reader on files that cross its read block: the first
// input byte k puts (block size - k) bytes of 'A' before the rest of the
// input, so the block ends k bytes into the rest. A CR at the end of one
// block and its LF at the start of the next must still be one line end, and
// a character's lead and trail bytes in two blocks still one character.
// Each run reads and writes more than a block, so this target is slow and
// kept apart from the quick one; the properties are in question_file_check.cpp.

#include "core/disk/file_io.hpp"
#include "fuzz/question_file_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string bytes(anshou::kBlockSize - data[0], 'A');
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    anshou::fuzz::checkQuestionFile(bytes);
    return 0;
}
