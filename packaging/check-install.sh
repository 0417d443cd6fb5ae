#!/usr/bin/env bash
# Installs the build into a scratch folder and checks that the program, the
# desktop entry and every icon land where a desktop looks for them.
# Usage: check-install.sh BUILD_DIR SCRATCH_DIR BINDIR DATADIR ICON_SIZE...
set -euo pipefail
build="$1" scratch="$2" bindir="$3" datadir="$4"
shift 4

rm -rf "$scratch"
DESTDIR="$scratch" cmake --install "$build" --prefix /usr >/dev/null
root="$scratch/usr"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

entry="$root/$datadir/applications/anshou.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"

# The entry must name the installed program and the installed icon.
key() { sed -n "s/^$1=//p" "$entry" 2>/dev/null | head -n 1; }
exec_name="$(key Exec)"
icon_name="$(key Icon)"
[ -n "$exec_name" ] && [ -x "$root/$bindir/$exec_name" ] || fail "Exec=$exec_name is not an installed program in $bindir"
[ "$(key Terminal)" = false ] || fail "Terminal is not false"
for k in Name 'Name\[ja\]' GenericName 'GenericName\[ja\]' Comment 'Comment\[ja\]'; do
    [ -n "$(key "$k")" ] || fail "entry has no $k"
done

icons="$root/$datadir/icons/hicolor"
[ -f "$icons/scalable/apps/$icon_name.svg" ] || fail "no scalable icon $icon_name.svg"
for size in "$@"; do
    png="$icons/${size}x${size}/apps/$icon_name.png"
    if [ ! -f "$png" ]; then
        fail "no ${size}x${size} icon"
        continue
    fi
    # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "${size}x${size} icon is ${w}x${h}"
done

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
else
    echo "desktop-file-validate not installed: entry checked by key only"
fi

checked="$(find "$root" -type f | wc -l)"
if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "install layout: $checked files installed, all checks passed"
