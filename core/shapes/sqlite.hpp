// SPDX-License-Identifier: MIT
#pragma once
// SQLite databases: the 100-byte header's fixed and related fields, then the
// b-tree pages read: page kinds, cell pointers inside their page, and each
// leaf cell's record header.

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesSqlite(Bytes prefix);
Fit ValidateSqlite(DecodedFile& file);

}  // namespace anshou::shapes
