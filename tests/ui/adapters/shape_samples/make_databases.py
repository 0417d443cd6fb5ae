# SPDX-License-Identifier: MIT
# Files named .db that are not SQLite databases, as other programs write
# them: GDBM (Debian's python3 module), an OLE compound file (a Windows
# thumbnail catalogue, Thumbs.db) and bytes as random as an encrypted
# database's, also named .sqlite3; and, where plocate did not make one, a
# plocate database's header over compressed-looking bytes. Written into the
# folder given.
import dbm.gnu
import os
import random
import struct
import sys

os.chdir(sys.argv[1])
random.seed(27)

with dbm.gnu.open("gdbm.db", "n") as db:
    for i in range(300):
        db[f"key{i}".encode()] = f"値{i}: {random.random()}".encode()

# A compound file of 512-byte sectors: the header, one FAT sector, one
# directory sector, then one stream of eight sectors.
END, FREE, FAT, NONE = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
stream = bytes(random.randrange(256) for _ in range(4096))
header = struct.pack("<8s16sHHHHH6sIIIIIIIII", b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", bytes(16), 0x3E, 3, 0xFFFE,
                     9, 6, bytes(6), 0, 1, 1, 0, 0x1000, END, 0, END, 0)
header += struct.pack("<109I", 0, *[FREE] * 108)
fat = [FAT, END] + list(range(3, 10)) + [END]
fat_sector = struct.pack("<128I", *(fat + [FREE] * (128 - len(fat))))

def entry(name, kind, child, start, size):
    encoded = (name + "\0").encode("utf-16-le") if name else b""
    return struct.pack("<64sHBBIII16sIQQIQ", encoded, len(encoded), kind, 1 if name else 0, NONE, NONE, child,
                       bytes(16), 0, 0, 0, start, size)

directory = (entry("Root Entry", 5, 1, END, 0) + entry("Catalog", 2, NONE, 2, len(stream))
             + entry("", 0, NONE, 0, 0) * 2)
with open("Thumbs.db", "wb") as f:
    f.write(header + fat_sector + directory + stream)

# An encrypted database is random bytes under either name.
encrypted = random.randbytes(16384)
for name in ("encrypted.db", "encrypted.sqlite3"):
    with open(name, "wb") as f:
        f.write(encrypted)

# plocate's header: magic, format version 1, table sizes and offsets, then
# bytes as its compressed blocks are.
if not os.path.exists("plocate.db"):
    with open("plocate.db", "wb") as f:
        f.write(struct.pack("<8sIIIIQQIIQ", b"\0plocate", 1, 64, 0, 3, 120, 1144, 1, 0, 0)
                + bytes(120 - 56) + random.randbytes(2048))
