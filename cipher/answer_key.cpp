#include "answer_key.hpp"

#include "cp932.hpp"

namespace anshou {

AnswerKey::AnswerKey(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    if (bytes_.empty()) throw EmptyKeyError();
}

std::optional<AnswerKey> BuildAnswerKey(std::u16string_view answerText) {
    // The key bytes are the joined answers in code page 932, converted one
    // UTF-16 unit at a time (a character outside the BMP gives two '?').
    const std::string bytes = cp932::encode(answerText);
    if (bytes.empty()) return std::nullopt;
    return AnswerKey(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace anshou
