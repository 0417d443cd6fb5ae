// SPDX-License-Identifier: MIT
#pragma once
// ELF programs, libraries and objects: the identification bytes, the
// header's sizes, and the program and section headers, which must describe
// pieces inside the file.

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesElf(Bytes prefix);
Fit ValidateElf(DecodedFile& file);

}  // namespace anshou::shapes
