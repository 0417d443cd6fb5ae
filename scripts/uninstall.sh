#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Undoes a `cmake --install` into PREFIX (default /usr/local, as for the
# install): removes every file the install listed in
# PREFIX/share/anshou/installed-files, rebuilds the MIME and desktop databases
# that the install built (so *.mon no longer names a program that is gone),
# and removes the folders left empty. Folders of others keep their files.
#
#   scripts/uninstall.sh [PREFIX]          sudo for a prefix owned by root
#
# The Debian package is removed with `sudo apt-get remove anshou` instead.
set -euo pipefail

prefix="${1:-/usr/local}"
[ -d "$prefix" ] || { echo "uninstall: no folder $prefix" >&2; exit 1; }
prefix="$(cd "$prefix" && pwd -P)"
share="$prefix/share"
list="$share/anshou/installed-files"

if [ ! -f "$list" ]; then
    echo "uninstall: nothing of anshou's was installed into $prefix by cmake --install (no $list)." >&2
    if [ "$prefix" = /usr ] && dpkg-query -W -f='${Status}' anshou 2>/dev/null | grep -q "install ok installed"; then
        echo "uninstall: the Debian package is installed there: sudo apt-get remove anshou" >&2
    fi
    exit 1
fi
if [ ! -w "$share/anshou" ]; then
    echo "uninstall: $prefix belongs to another user; run: sudo $0 $prefix" >&2
    exit 1
fi

# The files, only those below the prefix and not folders: the list is read,
# not trusted.
folders=()
while IFS= read -r file; do
    [ -n "$file" ] || continue
    case "$file" in
    */../* | */./*) echo "uninstall: skipped $file (not a plain path)" >&2; continue ;;
    "$prefix"/*) ;;
    *) echo "uninstall: skipped $file (outside $prefix)" >&2; continue ;;
    esac
    if [ -f "$file" ] || [ -L "$file" ]; then
        rm -f -- "$file"
        echo "removed $file"
    fi
    folders+=("$(dirname -- "$file")")
done <"$list"
rm -f -- "$list"
folders+=("$share/anshou")

# The MIME database: rebuilt from the packages left; with none left, all of
# it was built from ours (everything in share/mime but packages/ is made by
# update-mime-database) and goes.
mime="$share/mime"
if [ -d "$mime" ]; then
    if compgen -G "$mime/packages/*.xml" >/dev/null; then
        if command -v update-mime-database >/dev/null; then
            XDG_DATA_DIRS="$share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" update-mime-database "$mime"
        else
            echo "uninstall: update-mime-database is missing: $mime still names anshou's type" >&2
        fi
    else
        rm -rf -- "$mime"
        echo "removed $mime (built from anshou's type alone)"
    fi
fi
# The desktop database: the same for the list of programs by type.
apps="$share/applications"
if [ -d "$apps" ]; then
    if [ -n "$(find "$apps" -name '*.desktop' -print -quit)" ]; then
        if command -v update-desktop-database >/dev/null; then
            update-desktop-database "$apps"
        else
            echo "uninstall: update-desktop-database is missing: $apps/mimeinfo.cache still names anshou" >&2
        fi
    else
        rm -f -- "$apps/mimeinfo.cache"
    fi
    folders+=("$apps")
fi

# A GTK icon cache in hicolor (never made by the install, which only renews
# one) would still name our icons: made afresh, or made older than its folder
# so that GTK reads the folders instead.
hicolor="$share/icons/hicolor"
if [ -f "$hicolor/icon-theme.cache" ]; then
    if ! { command -v gtk-update-icon-cache >/dev/null &&
        gtk-update-icon-cache --quiet --force --ignore-theme-index "$hicolor"; }; then
        touch -- "$hicolor"
    fi
fi

# Folders left empty, from the deepest up; never the prefix, its bin or share.
for folder in "${folders[@]}"; do
    while [ "$folder" != "$prefix" ] && [ "$folder" != "$prefix/bin" ] && [ "$folder" != "$share" ] &&
        [ -d "$folder" ] && [ -z "$(ls -A -- "$folder")" ]; do
        rmdir -- "$folder"
        folder="$(dirname -- "$folder")"
    done
done
echo "uninstall: anshou removed from $prefix"
