#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes one real file of each kind the restoration's shape check meets, in
# the folder given: pictures, archives, compressed files, a database, office
# documents and text in UTF-8, code page 932 and UTF-16. Fails when a tool
# is missing (scripts/deps.sh installs them).
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
cd "$1"

python3 "$here/make_documents.py"

convert -seed 7 -size 160x120 plasma:fractal photo.png
for kind in jpg gif bmp tiff webp ico; do convert photo.png "photo.$kind"; done

zip -q -X archive.zip letter.txt photo.png
tar cf "旅行の記録2026.tar" photo.png letter.txt notes.md
tar czf backup.tar.gz photo.png letter.txt
gzip -c -n photo.bmp > photo.bmp.gz
xz -c photo.bmp > photo.bmp.xz
bzip2 -c photo.bmp > photo.bmp.bz2
7z a -bd -bso0 archive.7z letter.txt photo.png
sqlite3 address.sqlite3 "create table people(name text, town text);
  insert into people values ('佐藤', '東京'), ('鈴木', '大阪'), ('高橋', '京都');"

# Names that tell nothing about their bytes.
head -c 5000 photo.bmp > blob.bin
head -c 5000 photo.bmp > blob.dat
cp letter.txt README
