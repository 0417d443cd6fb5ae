// SPDX-License-Identifier: MIT
#pragma once
// SQLite databases: the 100-byte header's fixed and related fields, then the
// b-tree pages read: page kinds, cell pointers inside their page, and each
// leaf cell's record header.

#include "core/shapes/bytes.hpp"
#include "core/shapes/format.hpp"

namespace anshou::shapes {

bool AnnouncesSqlite(Bytes prefix);

// Whether the start still holds enough of the header's fixed non-zero bytes
// in place to be an SQLite header that a wrong key changed in part (an
// answer of the right length, or slips that keep some of the key's bytes).
bool KeepsSqliteHeaderInPart(Bytes prefix);
Fit ValidateSqlite(DecodedFile& file);

}  // namespace anshou::shapes
