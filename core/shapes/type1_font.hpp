// SPDX-License-Identifier: MIT
#pragma once
// PostScript Type 1 fonts in their binary form (.pfb): segments, each with
// a marker, a kind and a length; the first is the font's readable text.

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesPfb(Bytes prefix);
Fit ValidatePfb(DecodedFile& file);

}  // namespace anshou::shapes
