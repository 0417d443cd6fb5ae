#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes real files of each kind the restoration's shape check meets, in the
# folder given: pictures, archives, compressed files, databases, office
# documents, fonts, programs and text in many encodings; and copies a few
# files of each kind that Debian's packages installed (into system/). Fails
# when a tool is missing (scripts/deps.sh installs them); a kind of
# installed file that this machine lacks is left out.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
cd "$1"

python3 "$here/make_documents.py"

convert -seed 7 -size 160x120 plasma:fractal photo.png
for kind in jpg gif bmp tiff webp ico; do convert photo.png "photo.$kind"; done
# More GIFs: a larger one of many colours and an animated one.
convert -seed 9 -size 320x240 plasma:fractal colours.gif
convert -delay 20 photo.png \( photo.png -rotate 180 \) -loop 0 animated.gif
# Sound: the WAV as FLAC, and as FLAC in Ogg pages.
flac -s -f -o sound.flac sound.wav
flac -s -f --ogg -o sound.oga sound.wav
# An icon whose large picture is a PNG inside, as icon makers write them.
convert -seed 8 -size 256x256 plasma:fractal -define icon:auto-resize=256,48,16 large.ico

zip -q -X archive.zip letter.txt photo.png
tar cf "旅行の記録2026.tar" photo.png letter.txt notes.md
# A tar of the old format, without the magic that the database knows.
tar --format=v7 -cf old.tar letter.txt notes.md
tar czf backup.tar.gz photo.png letter.txt
tar cJf backup.tar.xz photo.png letter.txt
gzip -c -n photo.bmp > photo.bmp.gz
gzip -c -n letter.txt > letter.txt.gz
xz -c photo.bmp > photo.bmp.xz
bzip2 -c photo.bmp > photo.bmp.bz2
7z a -bd -bso0 archive.7z letter.txt photo.png
sqlite3 address.sqlite3 "create table people(name text, town text);
  insert into people values ('佐藤', '東京'), ('鈴木', '大阪'), ('高橋', '京都');"
# Small pages, an index and interior pages.
sqlite3 notes.db "pragma page_size = 1024; create table notes(day integer, text text);
  create index by_day on notes(day);
  with recursive n(i) as (select 1 union all select i + 1 from n where i < 600)
  insert into notes select i % 31, printf('メモ %d: 晴れ', i) from n;"

# Files named .db of other kinds (counted apart): GDBM, an OLE compound
# file, random bytes as an encrypted database has, Berkeley DB hash and
# btree files, and a plocate database: plocate's own where it is installed,
# else its header made by make_databases.py (the tests do not install
# plocate: it starts a daily index of every file name on the machine).
mkdir other_db
if [ -x /usr/sbin/updatedb.plocate ]; then
    /usr/sbin/updatedb.plocate -l 0 -U "$here" -o other_db/plocate.db
fi
/usr/bin/python3 "$here/make_databases.py" other_db
printf 'VERSION=3\nformat=print\ntype=%s\nHEADER=END\n 佐藤\n 東京\n 鈴木\n 大阪\nDATA=END\n' hash |
    db_load other_db/berkeley_hash.db
printf 'VERSION=3\nformat=print\ntype=%s\nHEADER=END\n 佐藤\n 東京\n 鈴木\n 大阪\nDATA=END\n' btree |
    db_load other_db/berkeley_btree.db

# A Debian package: an ar archive of its control and data archives.
mkdir -p pkg/DEBIAN pkg/usr/share/doc/sample
printf 'Package: sample\nVersion: 1.0\nArchitecture: all\nMaintainer: A <a@example.org>\nDescription: sample\n' > pkg/DEBIAN/control
cp letter.txt notes.md pkg/usr/share/doc/sample/
dpkg-deb -Zxz --root-owner-group --build pkg sample.deb >/dev/null
rm -rf pkg

# Programs and the files of programs, as installed.
cp "$(readlink -f /bin/ls)" ls
cp "$(find /usr/lib/x86_64-linux-gnu /usr/lib -maxdepth 1 -name 'libz.so.*' -type f | sort | sed -n 1p)" libz.so
cp /usr/share/fonts/truetype/fonts-japanese-gothic.ttf gothic.ttf
if [ -x /usr/bin/python3 ]; then
    /usr/bin/python3 -c "import py_compile; py_compile.compile('script.py', cfile='script.pyc', doraise=True)"
fi
first() { { find "$@" -type f -size -8M 2>/dev/null || true; } | sort | sed -n 1p; }
copy_first() { local to="$1"; shift; local from; from=$(first "$@"); [ -z "$from" ] || cp "$from" "$to"; }
copy_first font.pfb /usr/share/fonts -name '*.pfb'
copy_first font.otf /usr/share/fonts -name '*.otf'
copy_first messages.mo /usr/share/locale -name '*.mo'
copy_first qt_ja.qm /usr/share/qt6/translations -name '*_ja.qm'

# Names that tell nothing about their bytes.
cp photo.bmp blob.bin
cp photo.png picture.dat
cp ls program.bin
cp letter.txt README

# A few files of each kind from the installed packages, named as they are.
mkdir system
sample_installed() {
    local tag="$1" count="$2"; shift 2
    # A folder that the user may not read (apt's partial downloads) is
    # passed over, not a failure.
    { find "$@" -type f -size +0 -size -8M 2>/dev/null || true; } | sort |
        awk -v n="$count" 'NR % 7 == 1 && c < n { printf "%02d\t%s\n", c, $0; c++ }' |
        while IFS=$'\t' read -r index file; do cp "$file" "system/${tag}${index}_$(basename "$file")"; done
}
sample_installed b 20 /usr/share/icons -name '*.png'
sample_installed c 12 /usr/share/doc -name '*.gz'
sample_installed d 10 /usr/share/locale -name '*.mo'
sample_installed e 10 /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so.*'
sample_installed f 8 /usr/share/fonts -name '*.ttf' -o -name '*.otf' -o -name '*.pfb'
sample_installed g 6 /usr/share/qt6/translations -name '*.qm'
sample_installed h 6 /var/cache/apt/archives -name '*.deb'
sample_installed i 6 /usr/lib/python3/dist-packages -name '*.pyc'
sample_installed j 10 /usr/share/mime -name '*.xml'
sample_installed k 6 /usr/share/doc -name '*.html'
sample_installed l 6 /usr/share/pixmaps /usr/share/icons -name '*.xpm' -o -name '*.svg'
sample_installed m 8 /usr/share/sounds -name '*.oga' -o -name '*.ogg' -o -name '*.wav' -o -name '*.flac'
sample_installed n 8 /usr/share/doc /usr/share/tcltk /usr/share/caja /usr/share/pixmaps -name '*.gif' -o -name '*.jpg'
