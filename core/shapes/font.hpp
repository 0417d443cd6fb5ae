// SPDX-License-Identifier: MIT
#pragma once
// Fonts: TrueType and OpenType (the table directory's arithmetic, sorted
// tags, and each table's checksum), collections of them, and WOFF (its
// header, directory, and the checksum of every table it unpacks).

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesSfnt(Bytes prefix);
Fit ValidateSfnt(DecodedFile& file);

bool AnnouncesWoff(Bytes prefix);
Fit ValidateWoff(DecodedFile& file);

}  // namespace anshou::shapes
