// SPDX-License-Identifier: MIT
#pragma once
// The key that the answers give: the code page 932 bytes of the joined
// answers. Nothing about it is stored anywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace anshou {

// A key of no bytes has nothing to cycle over a file; it is refused wherever
// a key is made or used.
class EmptyKeyError : public std::invalid_argument {
public:
    EmptyKeyError() : std::invalid_argument("the answer key holds no bytes") {}
};

class AnswerKey {
public:
    explicit AnswerKey(std::vector<std::uint8_t> bytes);  // throws EmptyKeyError for no bytes

    std::size_t size() const noexcept { return bytes_.size(); }
    std::uint8_t operator[](std::size_t index) const noexcept { return bytes_[index]; }
    std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// answerText: the answers joined in question order. An empty text gives no key.
std::optional<AnswerKey> BuildAnswerKey(std::u16string_view answerText);

}  // namespace anshou
