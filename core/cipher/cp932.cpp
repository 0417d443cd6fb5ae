// SPDX-License-Identifier: MIT
#include "core/cipher/cp932.hpp"

#include <algorithm>

#include "core/cipher/tools/cp932_tables.hpp"

#include <cstdint>

namespace anshou::cp932 {

namespace {

// The generated table already holds '?' for unmappable units and the
// encodings of 〜 ‖ − — that Windows writes as ～ ∥ － ―.
std::uint16_t bytesOf(char16_t unit) {
    return tables::kEncodeBlock[tables::kEncodeBlockOf[unit >> 8]][unit & 0xFF];
}

}  // namespace

void appendUnit(std::string& out, char16_t unit) {
    const std::uint16_t bytes = bytesOf(unit);
    if (bytes > 0xFF) out.push_back(static_cast<char>(bytes >> 8));
    out.push_back(static_cast<char>(bytes & 0xFF));
}

std::string encode(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char16_t unit : text) appendUnit(out, unit);
    return out;
}

std::vector<std::u16string> unrepresentableCharacters(std::u16string_view text) {
    std::vector<std::u16string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const std::u16string character(text.substr(i, pair ? 2 : 1));
        if (pair) ++i;
        // A pair is never held: each of its halves becomes '?'.
        if (!pair && (character[0] == u'?' || bytesOf(character[0]) != '?')) continue;
        if (std::find(found.begin(), found.end(), character) == found.end()) found.push_back(character);
    }
    return found;
}

std::u16string decode(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const std::uint8_t row = tables::kLeadRow[byte];
        if (row == 0) {
            out.push_back(static_cast<char16_t>(tables::kSingleByte[byte]));
            ++i;
        } else if (i + 1 == bytes.size()) {
            // A lead byte that ends the text is no character.
            out.push_back(tables::kDefaultUnit);
            ++i;
        } else {
            // A lead byte always takes the next byte with it; a trail the
            // table does not list makes the pair one default unit, as on Windows.
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            const std::uint16_t unit = tables::kDoubleByte[row - 1][trail];
            out.push_back(unit != 0 ? static_cast<char16_t>(unit) : tables::kDefaultUnit);
            i += 2;
        }
    }
    return out;
}

bool isWellFormed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const std::uint8_t row = tables::kLeadRow[byte];
        if (row == 0) {
            // The best-fit table gives the bytes without a character of their
            // own a C1 control or a private-use unit.
            const std::uint16_t unit = tables::kSingleByte[byte];
            if (unit == tables::kDefaultUnit || (unit >= 0x80 && unit <= 0x9F) ||
                (unit >= 0xE000 && unit <= 0xF8FF))
                return false;
            ++i;
        } else {
            if (i + 1 == bytes.size()) return true;
            if (tables::kDoubleByte[row - 1][static_cast<unsigned char>(bytes[i + 1])] == 0) return false;
            i += 2;
        }
    }
    return true;
}

}  // namespace anshou::cp932
