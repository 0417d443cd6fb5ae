#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build straight into a scratch prefix (no DESTDIR, so the
# install builds the MIME and desktop databases), undoes it with
# scripts/uninstall.sh, and installs again into another prefix, which a
# left-over build-folder list must not stop. Nothing of ours may stay behind;
# what others installed in the prefix stays and keeps working.
# Usage: check-undo.sh BUILD_DIR SCRATCH_DIR     (run by check-install.sh)
set -euo pipefail
build="$1" scratch="$2"
uninstall="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/scripts/uninstall.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
has_tools=1
command -v update-mime-database >/dev/null && command -v update-desktop-database >/dev/null || has_tools=0

# Another program's type and desktop entry, as in a ~/.local that is used.
others() {
    local share="$1/share"
    mkdir -p "$share/mime/packages" "$share/applications"
    cat >"$share/mime/packages/other.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-other-notes"><comment>notes</comment><glob pattern="*.othernotes"/></mime-type>
</mime-info>
XML
    printf '[Desktop Entry]\nType=Application\nName=Other\nExec=true %%f\nMimeType=application/x-other-notes;\n' \
        >"$share/applications/other.desktop"
}

# Installs into $1 and checks the program and its list are there.
install_into() {
    local prefix=$1
    XDG_DATA_DIRS="$prefix/share:/usr/share" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
        { fail "cmake --install --prefix $prefix failed: $(tail -n 3 "$scratch/install.log")"; return; }
    [ -x "$prefix/bin/anshou" ] || fail "no program in $prefix/bin"
    [ -s "$prefix/share/anshou/installed-files" ] || fail "no list of installed files in $prefix"
    # man finds the page as for anyone with PREFIX/bin on the PATH.
    if command -v man >/dev/null; then
        [ "$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w anshou 2>/dev/null)" = "$prefix/share/man/man1/anshou.1.gz" ] ||
            fail "man anshou does not find the page installed into $prefix"
        [ "$(env -u MANPATH PATH="$prefix/bin:$PATH" man -L ja -w anshou 2>/dev/null)" = "$prefix/share/man/ja/man1/anshou.1.gz" ] ||
            fail "man -L ja anshou does not find the Japanese page installed into $prefix"
    fi
    if [ "$has_tools" = 1 ]; then
        grep -q 'x-anshou-question:\*\.mon' "$prefix/share/mime/globs2" 2>/dev/null ||
            fail "the install built no MIME database giving *.mon its type in $prefix"
        grep -q 'anshou.desktop' "$prefix/share/applications/mimeinfo.cache" 2>/dev/null ||
            fail "the install built no desktop database naming anshou.desktop in $prefix"
    fi
}

# Undoes the install into $1; nothing but what others put there may stay.
undo() {
    local prefix=$1 with_others=$2
    "$uninstall" "$prefix" >"$scratch/uninstall.log" 2>&1 ||
        { fail "uninstall.sh $prefix failed: $(tail -n 3 "$scratch/uninstall.log")"; return; }
    local left
    left=$(cd "$prefix" && find . -mindepth 1 \( ! -type d -o -empty \) | LC_ALL=C sort | tr '\n' ' ')
    if [ "$with_others" = 0 ]; then
        [ "$left" = "./bin ./share " ] || fail "after the undo $prefix still holds: $left"
        grep -q "anshou removed from" "$scratch/uninstall.log" || fail "uninstall.sh $prefix did not say it removed anshou"
        grep -q "kept the empty folder(s) .*/bin .*/share" "$scratch/uninstall.log" ||
            fail "uninstall.sh $prefix did not say it kept the empty bin and share: $(cat "$scratch/uninstall.log")"
        return
    fi
    grep -rqs anshou "$prefix" && fail "after the undo $prefix still names anshou: $(grep -rls anshou "$prefix" | tr '\n' ' ')"
    [ -f "$prefix/share/mime/packages/other.xml" ] && [ -f "$prefix/share/applications/other.desktop" ] ||
        fail "the undo removed another program's files from $prefix"
    [ "$has_tools" = 0 ] || grep -q 'x-other-notes:\*\.othernotes' "$prefix/share/mime/globs2" 2>/dev/null ||
        fail "after the undo the MIME database of $prefix lost another program's type"
    [ "$has_tools" = 0 ] || grep -q 'other.desktop' "$prefix/share/applications/mimeinfo.cache" 2>/dev/null ||
        fail "after the undo the desktop database of $prefix lost another program's entry"
}

first="$scratch/prefix-first" second="$scratch/prefix-second"
rm -rf "$first" "$second"
mkdir -p "$first"
install_into "$first"
undo "$first" 0

# The build folder's list as a `sudo cmake --install` leaves it: not the
# installing user's to write (for root only the mode shows).
chmod 0444 "$build/install_manifest.txt" 2>/dev/null || true
mkdir -p "$second"
others "$second"
install_into "$second"
undo "$second" 1
# Again into the first, after the second: either order works.
install_into "$first"
undo "$first" 0

# A prefix reached through a link, as under a linked /home: the list names
# the linked path, which the uninstall must still take as inside the prefix.
mkdir -p "$scratch/real-home/prefix"
ln -s real-home "$scratch/linked-home"
install_into "$scratch/linked-home/prefix"
undo "$scratch/linked-home/prefix" 0

# A listed file in a folder of the prefix that links out of it: the file
# outside stays, the rest goes, the list keeps that line and the run fails
# without a word of success. With the link gone a second run completes.
install_into "$first"
mkdir -p "$scratch/outside"
echo "not anshou's" >"$scratch/outside/victim.txt"
ln -s "$scratch/outside" "$first/share/x"
echo "$first/share/x/victim.txt" >>"$first/share/anshou/installed-files"
if "$uninstall" "$first" >"$scratch/uninstall.log" 2>&1; then
    fail "uninstall.sh succeeded although a listed file lies outside $first through a link"
fi
[ -f "$scratch/outside/victim.txt" ] || fail "uninstall.sh deleted a file outside the prefix through a linked folder"
grep -qx "$first/share/x/victim.txt" "$first/share/anshou/installed-files" 2>/dev/null ||
    fail "uninstall.sh dropped the list while a listed file remained"
grep -q "anshou removed" "$scratch/uninstall.log" && fail "uninstall.sh reported success for what it did not remove"
[ ! -e "$first/bin/anshou" ] || fail "uninstall.sh left the program although only one other line could not go"
rm "$first/share/x"
undo "$first" 0

[ "$has_tools" = 1 ] || echo "update-mime-database or update-desktop-database not installed: databases not checked"
rm -rf "$scratch"
if [ "$failures" -ne 0 ]; then
    echo "undo: $failures failed"
    exit 1
fi
echo "undo: installed, undone and installed again into another prefix, nothing left behind"
