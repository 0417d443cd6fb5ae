// SPDX-License-Identifier: MIT
// The question file reader with code page 932 decoding: the input is the
// file. The properties are in question_file_check.cpp.

#include "fuzz/question_file_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    anshou::fuzz::checkQuestionFile({reinterpret_cast<const char*>(data), size});
    return 0;
}
