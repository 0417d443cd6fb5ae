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
# not trusted. Each line is judged by where its folder really is, so a prefix
# reached through a link (a linked /home) still matches, and a folder inside
# the prefix that links elsewhere is never followed out of it. A line that
# cannot be removed stays in the list, and the run fails.
inside() { [ "$1" = "$prefix" ] || [[ "$1" == "$prefix"/* ]]; }
# Only a real folder of the prefix (no link on the way) is rebuilt or removed.
real_folder() { [ -d "$1" ] && [ "$(cd -- "$1" && pwd -P)" = "$1" ]; }
folders=()
kept=()
while IFS= read -r file; do
    [ -n "$file" ] || continue
    case "$file" in
    */../* | */./* | */.. | */.) echo "uninstall: skipped $file (not a plain path)" >&2; kept+=("$file"); continue ;;
    /*) ;;
    *) echo "uninstall: skipped $file (not an absolute path)" >&2; kept+=("$file"); continue ;;
    esac
    parent="$(dirname -- "$file")"
    # A folder that is gone holds nothing of ours any more.
    [ -d "$parent" ] || continue
    if ! real_parent="$(cd -- "$parent" 2>/dev/null && pwd -P)"; then
        echo "uninstall: skipped $file (its folder $parent cannot be entered)" >&2
        kept+=("$file")
        continue
    fi
    if ! inside "$real_parent"; then
        echo "uninstall: skipped $file (its folder is $real_parent, outside $prefix)" >&2
        kept+=("$file")
        continue
    fi
    real_file="$real_parent/$(basename -- "$file")"
    if [ -d "$real_file" ] && [ ! -L "$real_file" ]; then
        echo "uninstall: skipped $file (a folder, not a file)" >&2
        kept+=("$file")
        continue
    fi
    if [ -e "$real_file" ] || [ -L "$real_file" ]; then
        if rm -f -- "$real_file"; then
            echo "removed $real_file"
        else
            kept+=("$file")
        fi
    fi
    folders+=("$real_parent")
done <"$list"
if [ ${#kept[@]} -eq 0 ]; then
    rm -f -- "$list"
    folders+=("$share/anshou")
else
    # Only what is left, so that a later run tries exactly those again.
    printf '%s\n' "${kept[@]}" >"$list.new" && mv -f -- "$list.new" "$list"
fi

# The MIME database: rebuilt from the packages left; with none left, all of
# it was built from ours (everything in share/mime but packages/ is made by
# update-mime-database) and goes.
mime="$share/mime"
if real_folder "$mime"; then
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
if real_folder "$apps"; then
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
if real_folder "$hicolor" && [ -f "$hicolor/icon-theme.cache" ]; then
    if ! { command -v gtk-update-icon-cache >/dev/null &&
        gtk-update-icon-cache --quiet --force --ignore-theme-index "$hicolor"; }; then
        touch -- "$hicolor"
    fi
fi

# Folders left empty, from the deepest up; never the prefix, its bin or
# share, and never a link (only real folders inside the prefix are listed).
for folder in "${folders[@]}"; do
    while [ "$folder" != "$prefix" ] && [ "$folder" != "$prefix/bin" ] && [ "$folder" != "$share" ] &&
        inside "$folder" && real_folder "$folder" && [ -z "$(ls -A -- "$folder")" ]; do
        rmdir -- "$folder" || break
        folder="$(dirname -- "$folder")"
    done
done

if [ ${#kept[@]} -ne 0 ]; then
    echo "uninstall: ${#kept[@]} listed file(s) were not removed; their list stays at $list:" >&2
    printf '  %s\n' "${kept[@]}" >&2
    exit 1
fi
echo "uninstall: anshou removed from $prefix"
# The prefix's own folders may have been made by the install, but others'
# programs use them too, so they stay even when empty.
empty=()
for folder in "$prefix/bin" "$share" "$prefix"; do
    [ -d "$folder" ] && [ -z "$(ls -A -- "$folder")" ] && empty+=("$folder")
done
if [ ${#empty[@]} -ne 0 ]; then
    echo "uninstall: kept the empty folder(s) ${empty[*]}, which other programs may use (rmdir them if unwanted)"
fi
