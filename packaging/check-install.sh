#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch folder and checks that the program, the
# desktop entry and every icon land where a desktop looks for them.
# Usage: check-install.sh BUILD_DIR SCRATCH_DIR BINDIR DATADIR ICON_SIZE...
set -euo pipefail
build="$1" scratch="$2" bindir="$3" datadir="$4"
shift 4

rm -rf "$scratch"
# A home of its own, as every test has.
mkdir -p "$scratch/home"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" XDG_CACHE_HOME="$scratch/home/cache" \
    XDG_DATA_HOME="$scratch/home/data" XDG_RUNTIME_DIR="$scratch/home"
chmod 700 "$scratch/home"
DESTDIR="$scratch" cmake --install "$build" --prefix /usr >/dev/null
root="$scratch/usr"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

entry="$root/$datadir/applications/anshou.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"

# The entry must name the installed program and the installed icon.
key() { sed -n "s/^$1=//p" "$entry" 2>/dev/null | head -n 1; }
exec_line="$(key Exec)"
exec_name="${exec_line%% *}"
icon_name="$(key Icon)"
[ -n "$exec_name" ] && [ -x "$root/$bindir/$exec_name" ] || fail "Exec=$exec_name is not an installed program in $bindir"
[ "$(key Terminal)" = false ] || fail "Terminal is not false"
for k in Name 'Name\[ja\]' GenericName 'GenericName\[ja\]' Comment 'Comment\[ja\]'; do
    [ -n "$(key "$k")" ] || fail "entry has no $k"
done

# A file manager opens question files with the program: the entry takes a
# file and names the type that the installed MIME package gives to *.mon.
[ "$exec_line" = "$exec_name %f" ] || fail "Exec=$exec_line does not take one file (%f)"
mime_type=application/x-anshou-question
mime_package="$root/$datadir/mime/packages/anshou.xml"
# ... and the encoded files, which it restores with their question files.
[ "$(key MimeType)" = "$mime_type;application/x-anshou-encoded;" ] ||
    fail "MimeType=$(key MimeType) is not $mime_type;application/x-anshou-encoded;"
if [ ! -f "$mime_package" ]; then
    fail "no MIME package at $mime_package"
else
    grep -q "<mime-type type=\"$mime_type\">" "$mime_package" || fail "the MIME package does not define $mime_type"
    grep -q '<comment xml:lang="ja">' "$mime_package" || fail "the MIME package has no Japanese comment"
    if command -v xmllint >/dev/null; then
        xmllint --noout "$mime_package" || fail "the MIME package is not well-formed XML"
    fi
    if command -v update-mime-database >/dev/null; then
        # The database built from the package alone must give *.mon the type.
        # (Its data folder on the search path, or it adds a note to its output.)
        mime_data="$(mktemp -d)"
        mime_check="$mime_data/mime"
        mkdir -p "$mime_check/packages"
        cp "$mime_package" "$mime_check/packages/"
        XDG_DATA_HOME="$mime_data" XDG_DATA_DIRS="$mime_data" update-mime-database "$mime_check" \
            2>"$mime_data/errors" || fail "update-mime-database rejects the package"
        [ ! -s "$mime_data/errors" ] || fail "update-mime-database: $(cat "$mime_data/errors")"
        grep -qx "50:$mime_type:\*\.mon" "$mime_check/globs2" || fail "the MIME database gives *.mon no $mime_type"
        rm -rf "$mime_data"
    else
        echo "update-mime-database not installed: MIME package checked by key only"
    fi
fi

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

# The two file types' icons and the file managers' actions.
"$(dirname "$0")/check-desktop-integration.sh" "$root" "$bindir" "$datadir" "$@" ||
    fail "the file types or the file managers' actions are not installed right"

# The manual pages, the AppStream data and the documentation. The Debian
# changelog and lintian's overrides belong to the package alone.
for page in man/man1/anshou.1.gz man/ja/man1/anshou.1.gz; do
    gzip -t "$root/$datadir/$page" 2>/dev/null || fail "no manual page $datadir/$page"
done
doc="$root/$datadir/doc/anshou"
for file in copyright changelog.gz manual.ja.md manual.en.md; do
    [ -s "$doc/$file" ] || fail "no $file in $datadir/doc/anshou"
done
[ ! -e "$doc/changelog.Debian.gz" ] && [ ! -e "$root/$datadir/lintian" ] ||
    fail "a plain install holds the package's own Debian changelog or lintian overrides"
metainfo="$root/$datadir/metainfo/io.github.anshou.Anshou.metainfo.xml"
if [ ! -f "$metainfo" ]; then
    fail "no AppStream data at $metainfo"
elif command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.txt" 2>&1 ||
        fail "appstreamcli rejects the AppStream data: $(cat "$scratch/appstream.txt")"
    grep -qE '^[EW]:' "$scratch/appstream.txt" && fail "appstreamcli warns: $(grep -E '^[EW]:' "$scratch/appstream.txt")"
    grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
        fail "the AppStream data does not launch $(basename "$entry")"
else
    echo "appstreamcli not installed: AppStream data not validated"
fi

checked="$(find "$root" -type f | wc -l)"
# Install straight into a prefix, undo it, install elsewhere (check-undo.sh).
"$(dirname "${BASH_SOURCE[0]}")/check-undo.sh" "$build" "$scratch/undo" || failures=$((failures + 1))
rm -rf "${scratch:?}/home"
if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "install layout: $checked files installed, all checks passed"
