// SPDX-License-Identifier: MIT
#pragma once
// Plain text as people have it: UTF-8, code page 932, EUC-JP, ISO-2022-JP,
// Latin-1, UTF-16 with or without a byte order mark. A wrong key turns every
// key-length-th byte into another, which breaks the encodings' sequences or
// gives control characters and code points no character is assigned to.

#include "core/shapes/decoded_file.hpp"
#include "core/shapes/format.hpp"

#include <cstdint>
#include <span>

namespace anshou::shapes {

// Whether bytes read as text in one of the encodings above. isWholeFile:
// the bytes are all of the file, so a DOS end-of-file mark (0x1A) may close
// them; otherwise they are a start, and a character cut at their end counts.
bool ReadsAsText(std::span<const std::uint8_t> bytes, bool isWholeFile);

// ReadsAsText over the prefix: Fits or DoesNotFit; CannotTell when empty.
Fit ValidateText(DecodedFile& file);

}  // namespace anshou::shapes
