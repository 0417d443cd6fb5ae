// SPDX-License-Identifier: MIT
#pragma once
// Compiled programs: Java classes (the constant pool, entry by entry, and
// the indices that refer into it) and Python's .pyc (the header of a known
// interpreter version, then a walk over the marshalled code objects).

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesJavaClass(Bytes prefix);
Fit ValidateJavaClass(DecodedFile& file);

bool AnnouncesPyc(Bytes prefix);
Fit ValidatePyc(DecodedFile& file);

}  // namespace anshou::shapes
