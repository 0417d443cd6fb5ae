#!/bin/bash
# SPDX-License-Identifier: MIT
# Durability after a run returns, shown on crash images: an ext4 file system
# on a loop device holds the inputs; the moment an encoding, a restoration or
# an obliteration returns, its image file is copied (what the disk holds at
# that instant), the copy is mounted (which replays its journal, as after a
# power cut), and the output must be there byte for byte (the obliterated
# file's bytes nowhere on the copy).
#
#   scripts/crash-images.sh [BUILD_DIR, default out/test] [SIZE_MIB, default 256]
#
# Needs root and loop devices; without them it says why and exits with 77.
set -euo pipefail

build=${1:-out/test}
size_mib=${2:-256}
bench="$build/bench/anshou_bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
bench=$(realpath "$bench")
if [ "$(id -u)" -ne 0 ]; then echo "skipped: loop devices need root" >&2; exit 77; fi
command -v mkfs.ext4 >/dev/null && command -v losetup >/dev/null ||
    { echo "skipped: mkfs.ext4 or losetup missing (e2fsprogs, mount)" >&2; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/crash-images-XXXXXX")
mounted=()
loops=()
cleanup() {
    for point in "${mounted[@]}"; do umount "$point" 2>/dev/null || true; done
    for loop in "${loops[@]}"; do losetup -d "$loop" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# attach IMAGE POINT: the image's file system mounted at POINT.
attach() {
    local loop
    loop=$(losetup --find --show "$1") || { echo "skipped: no loop device" >&2; exit 77; }
    loops+=("$loop")
    mkdir -p "$2"
    mount -t ext4 "$loop" "$2"
    mounted+=("$2")
}

image="$work/disk.img"
truncate -s $((size_mib * 5 + 256))M "$image"
mkfs.ext4 -q -F "$image"
attach "$image" "$work/disk"

# The inputs, on the disk before any run; what each output must be, outside.
head -c "${size_mib}M" /dev/urandom > "$work/disk/plan.doc"
"$bench" --only transform-unwatched "$work/disk/plan.doc" "$work/expected.qu1" >/dev/null
cp "$work/disk/plan.doc" "$work/expected.doc"
marker="anshou-crash-image-marker-$$-$RANDOM"
{ head -c "${size_mib}M" /dev/urandom; printf '%s' "$marker"; } > "$work/disk/victim.bin"
sync

failures=0
# check NAME: copies the image at once and mounts the copy; the rest of the
# arguments are "file expected" pairs, compared byte for byte on the copy.
check() {
    local name=$1 copy="$work/copy-$1.img"
    shift
    cp --sparse=always "$image" "$copy"
    attach "$copy" "$work/after-$name"
    while [ $# -gt 0 ]; do
        if cmp -s "$work/after-$name/$1" "$2"; then
            echo "$name: $1 whole on the crash image"
        else
            echo "$name: $1 NOT whole on the crash image" >&2
            failures=$((failures + 1))
        fi
        shift 2
    done
}

# The control: a copy that was never flushed must be caught as not whole,
# else the images cannot tell anything here (a disk that writes at once).
cp "$work/disk/plan.doc" "$work/disk/unflushed.doc"
cp --sparse=always "$image" "$work/copy-control.img"
attach "$work/copy-control.img" "$work/after-control"
if cmp -s "$work/after-control/unflushed.doc" "$work/expected.doc"; then
    echo "skipped: an unflushed copy survived the crash image too, so the images show nothing here" >&2
    exit 77
fi
echo "control: an unflushed copy is not whole on the crash image, as it should not be"
rm "$work/disk/unflushed.doc"

"$bench" --only encode "$work/disk/plan.doc" >/dev/null
check encode plan.doc.qu1 "$work/expected.qu1"
[ -s "$work/after-encode/plan.doc.mon" ] || { echo "encode: no question file on the crash image" >&2; failures=$((failures + 1)); }

# The restoration rebuilds plan.doc from its .qu1: the file is moved away first.
mv "$work/disk/plan.doc" "$work/disk/moved.doc"
sync
"$bench" --only restore "$work/disk/plan.doc.mon" >/dev/null
check restore plan.doc "$work/expected.doc"

"$bench" --only obliterate "$work/disk/victim.bin" >/dev/null
cp --sparse=always "$image" "$work/copy-obliterate.img"
if grep -q --binary-files=text "$marker" "$work/copy-obliterate.img"; then
    echo "obliterate: the file's bytes are still on the crash image" >&2
    failures=$((failures + 1))
else
    echo "obliterate: the file's bytes are nowhere on the crash image"
fi
attach "$work/copy-obliterate.img" "$work/after-obliterate"
if [ -e "$work/after-obliterate/victim.bin" ]; then
    echo "obliterate: the file is still on the crash image" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "crash images: every output whole" || exit 1
