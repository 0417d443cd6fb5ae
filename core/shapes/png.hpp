// SPDX-License-Identifier: MIT
#pragma once
// PNG: the signature, then chunks, each with a CRC-32 over its type and
// data. Every chunk that lies within the bytes read is checked.

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesPng(Bytes prefix);
Fit ValidatePng(DecodedFile& file);
// The chunk walk over bytes that start with a PNG's signature, of a PNG that
// is wholeSize bytes long (an icon holds PNGs inside it).
Fit CheckPngBytes(Bytes bytes, std::uint64_t wholeSize);

}  // namespace anshou::shapes
