// SPDX-License-Identifier: MIT
#pragma once
// JPEG: a walk over the marker segments with the rules of their tables
// (quantisation, Huffman, frame and scan headers), and the byte rules of the
// entropy-coded data: 0xFF there is followed only by a stuffed zero, the next
// restart marker in turn, or a marker that may follow a scan.

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesJpeg(Bytes prefix);
Fit ValidateJpeg(DecodedFile& file);

}  // namespace anshou::shapes
