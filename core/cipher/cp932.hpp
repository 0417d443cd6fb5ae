// SPDX-License-Identifier: MIT
#pragma once
// Code page 932 (Shift_JIS as Windows converts it), built from the vendor's
// best-fit table in core/cipher/data. Bytes are carried in std::string.

#include <string>
#include <string_view>
#include <vector>

namespace anshou::cp932 {

// Appends the bytes of one UTF-16 unit: one byte, or lead byte then trail
// byte. Unmappable units (a lone surrogate among them) give '?' (0x3F).
void appendUnit(std::string& out, char16_t unit);

// Unit by unit, as above.
std::string encode(std::u16string_view text);

// The characters of text that the code page cannot hold, each once, in the
// order they first appear: what encode turns into '?' (an emoji, Hangul, a
// lone surrogate). A character the best-fit table maps to a look-alike
// (é to e) is held, as Windows holds it the same way.
std::vector<std::u16string> unrepresentableCharacters(std::u16string_view text);

// Decodes like Windows: invalid or truncated sequences give U+30FB.
std::u16string decode(std::string_view bytes);

// Whether every byte belongs to a character the code page lists: a single
// byte with a character of its own, or a lead byte with a listed trail. A
// lead byte that ends the bytes counts, as its trail may follow.
bool isWellFormed(std::string_view bytes);

}  // namespace anshou::cp932
