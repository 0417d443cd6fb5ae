// SPDX-License-Identifier: MIT
#pragma once
// The other kinds of database that files named like an SQLite database
// (.db) commonly are: their signatures, so that such a file is never
// doubted as an SQLite database that a wrong key changed.

#include "core/shapes/bytes.hpp"

namespace anshou::shapes {

// Whether the start holds the signature of Berkeley DB (hash, btree,
// queue, heap; DB 1.85), GDBM, an OLE compound file (Thumbs.db), TDB,
// mlocate or plocate, a thumbnail or icon cache, LMDB or SQLite 2.
bool ShowsOtherDatabase(Bytes prefix);

}  // namespace anshou::shapes
