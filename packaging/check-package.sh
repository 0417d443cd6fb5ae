#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a made .deb as Debian's tools see it: lintian finds no error and no
# warning (but those the package overrides, each with its reason), the
# AppStream data and desktop entry validate, the manual pages are found by
# man in English and Japanese, the documentation folder holds the copyright,
# the changelogs and the user's manual, and the manual the program names is
# one the package installs. Everything it writes stays in SCRATCH_DIR.
# Usage: check-package.sh DEB SCRATCH_DIR
set -euo pipefail
deb="$1" scratch="$2"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for tool in lintian appstreamcli man dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "check-package: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/tmp" "$scratch/root"
scratch="$(cd "$scratch" && pwd)"
export HOME="$scratch/home" TMPDIR="$scratch/tmp" XDG_CACHE_HOME="$scratch/home/cache"

# Info and pedantic tags are shown, not failed on.
lintian --fail-on error,warning --display-info "$deb" >"$scratch/lintian.txt" 2>&1 ||
    fail "lintian: $(grep -E '^[EW]:' "$scratch/lintian.txt" || tail -n 5 "$scratch/lintian.txt")"
grep -E '^[IP]:' "$scratch/lintian.txt" | sed 's/^/lintian (not failed on): /' || true

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
metainfo=("$usr"/share/metainfo/*.metainfo.xml)
if [ -f "${metainfo[0]}" ]; then
    appstreamcli validate --no-net "${metainfo[@]}" >"$scratch/appstream.txt" 2>&1 ||
        fail "appstreamcli validate: $(cat "$scratch/appstream.txt")"
    # The tree: the metainfo file with the desktop entry it launches.
    appstreamcli validate-tree --no-net "$root" >"$scratch/appstream-tree.txt" 2>&1 ||
        fail "appstreamcli validate-tree: $(cat "$scratch/appstream-tree.txt")"
    grep -qE '^[EW]:' "$scratch/appstream.txt" "$scratch/appstream-tree.txt" &&
        fail "appstreamcli warns: $(grep -hE '^[EW]:' "$scratch/appstream.txt" "$scratch/appstream-tree.txt")"
else
    fail "no AppStream metainfo in share/metainfo"
fi

doc="$usr/share/doc/anshou"
for file in copyright changelog.Debian.gz changelog.gz manual.ja.md manual.en.md; do
    [ -s "$doc/$file" ] || fail "no $file in /usr/share/doc/anshou"
done
# man finds the pages in the package's tree, English and Japanese.
[ "$(MANPATH="$usr/share/man" man -w anshou 2>/dev/null)" = "$usr/share/man/man1/anshou.1.gz" ] ||
    fail "man -w anshou does not find share/man/man1/anshou.1.gz"
[ "$(MANPATH="$usr/share/man" man -L ja -w anshou 2>/dev/null)" = "$usr/share/man/ja/man1/anshou.1.gz" ] ||
    fail "man -L ja -w anshou does not find share/man/ja/man1/anshou.1.gz"
MANPATH="$usr/share/man" MANWIDTH=80 man -L ja anshou 2>/dev/null | grep -q '暗証化' ||
    fail "the Japanese manual page does not read as Japanese"

# The message about an interrupted encoding names the installed manual.
manual=/usr/share/doc/anshou/manual.ja.md
grep -qa "$manual" "$usr/bin/anshou" || fail "the program does not name $manual"

rm -rf "$root" "${scratch:?}/home" "${scratch:?}/tmp"
if [ "$failures" -ne 0 ]; then
    echo "package: $failures failed (lintian's full report: $scratch/lintian.txt)"
    exit 1
fi
echo "package: lintian and AppStream accept $(basename "$deb"); manual pages and documentation in place"
