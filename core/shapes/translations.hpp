// SPDX-License-Identifier: MIT
#pragma once
// Translation catalogues: gettext's .mo (the string tables: lengths and
// offsets inside the file, each string ended by NUL, the originals sorted)
// and Qt's .qm (the tagged sections, and the hash table's ascending order).

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesMo(Bytes prefix);
Fit ValidateMo(DecodedFile& file);

bool AnnouncesQm(Bytes prefix);
Fit ValidateQm(DecodedFile& file);

}  // namespace anshou::shapes
