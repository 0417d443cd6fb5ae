// SPDX-License-Identifier: MIT
#pragma once
// One kind of file the shape check knows: how its bytes announce it, and how
// its own structure and integrity data (checksums, lengths, tables) are
// walked to tell a real file of the kind from the same bytes decoded with a
// wrong key.

#include "core/shapes/decoded_file.hpp"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace anshou::shapes {

enum class Fit {
    Fits,        // the structure holds together as far as it was read
    DoesNotFit,  // the format's own rules are broken: not a file of this kind
    CannotTell,  // too short, a variant not handled, a decoder missing
};

struct Format {
    // Shown to the user: "PNG", "ZIP", "PDF".
    std::string_view shownName;
    // The shared MIME database's names of the kind and its close kinds
    // ("image/png"; "application/zip" and the office documents built on it).
    std::initializer_list<std::string_view> mimeTypes;
    // Whether the first bytes announce the kind (its signature): used to
    // judge a file by what it is when its name says something else.
    bool (*announces)(std::span<const std::uint8_t> prefix);
    // Walks the structure; reads no more than the prefix and a few small
    // readAt calls named in the code.
    Fit (*validate)(DecodedFile& file);
};

}  // namespace anshou::shapes
