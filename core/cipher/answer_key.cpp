// SPDX-License-Identifier: MIT
#include "core/cipher/answer_key.hpp"

#include "core/cipher/cp932.hpp"

namespace anshou {

// Checked before the bytes move in: moved first, GCC 12 warns in a Release
// build that the throw frees a pointer not from the heap (-Wfree-nonheap-object).
AnswerKey::AnswerKey(std::vector<std::uint8_t> bytes) {
    if (bytes.empty()) throw EmptyKeyError();
    bytes_ = std::move(bytes);
}

std::optional<AnswerKey> BuildAnswerKey(std::u16string_view answerText) {
    // The key bytes are the joined answers in code page 932, converted one
    // UTF-16 unit at a time (a character outside the BMP gives two '?').
    const std::string bytes = cp932::encode(answerText);
    if (bytes.empty()) return std::nullopt;
    return AnswerKey(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace anshou
