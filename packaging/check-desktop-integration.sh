#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks, in an installed tree, the two file types with their icons and the
# file managers' right-click actions. Called by check-install.sh.
# Usage: check-desktop-integration.sh ROOT BINDIR DATADIR ICON_SIZE...
# Prints one FAIL line per fault; exits 1 if there was any.
set -euo pipefail
root="$1" bindir="$2" datadir="$3"
shift 3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Width and height are the big-endian words at bytes 16 and 20 of a PNG.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'
}

# --- The encoded file's type, beside the question file's -------------------
encoded=application/x-anshou-encoded
package="$root/$datadir/mime/packages/anshou.xml"
if [ -f "$package" ]; then
    grep -q "<mime-type type=\"$encoded\">" "$package" || fail "the MIME package does not define $encoded"
    grep -q '<comment xml:lang="ja">暗証化ファイル</comment>' "$package" || fail "$encoded has no Japanese name 暗証化ファイル"
    grep -q '<comment>encoded file</comment>' "$package" || fail "$encoded has no English name \"encoded file\""
    if command -v update-mime-database >/dev/null; then
        data="$(mktemp -d)"
        mkdir -p "$data/mime/packages"
        cp "$package" "$data/mime/packages/"
        XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data" update-mime-database "$data/mime" 2>/dev/null ||
            fail "update-mime-database rejects the package"
        grep -qx "50:$encoded:\*\.qu1" "$data/mime/globs2" || fail "the MIME database gives *.qu1 no $encoded"
        # Bytes, not text: no text editor is offered for it.
        grep -qx "$encoded application/octet-stream" "$data/mime/subclasses" ||
            fail "$encoded is not a sub-class of application/octet-stream"
        # Each type's generic icon is its own: GTK takes the theme's blank
        # application-x-generic before our icon in hicolor otherwise.
        for type in application/x-anshou-question "$encoded"; do
            grep -qx "$type:${type/\//-}" "$data/mime/generic-icons" ||
                fail "$type does not name its own icon as its generic icon"
        done
        rm -rf "$data"
    fi
fi

# --- An icon for each type, at every size the program's icon has -----------
icons="$root/$datadir/icons/hicolor"
for type in application/x-anshou-question "$encoded"; do
    name="${type/\//-}"
    [ -f "$icons/scalable/mimetypes/$name.svg" ] || fail "no scalable icon mimetypes/$name.svg"
    for size in "$@"; do
        png="$icons/${size}x${size}/mimetypes/$name.png"
        if [ ! -f "$png" ]; then
            fail "no ${size}x${size} icon mimetypes/$name.png"
        elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
            fail "mimetypes/$name.png in ${size}x${size} is $(png_size "$png")"
        fi
    done
done

# --- The right-click actions -------------------------------------------------
# A key of a group of a key file: value KEY GROUP FILE.
value() {
    awk -v key="$1" -v group="[$2]" '
        /^\[/ { inside = ($0 == group); next }
        inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$3"
}
# Every line is a group, a key=value or a comment: a file manager skips a
# file it cannot read whole.
well_formed() {
    ! grep -nvE '^(\[[^]]+\]|[A-Za-z0-9-]+(\[[A-Za-z_@]+\])?=.*|#.*|)$' "$1"
}
# The command runs the installed program with the one file chosen.
runs_program() { # FILE GROUP
    local exec_line
    exec_line="$(value Exec "$2" "$1")"
    [ -x "$root/$bindir/${exec_line%% *}" ] && [[ "$exec_line" =~ ^[^\ ]+\ %[fF]$ ]] ||
        fail "$1: Exec=$exec_line does not run the installed program on one file"
}
check_action() { # FILE GROUP JAPANESE_NAME
    local file="$1" group="$2" caption="$3"
    if [ ! -f "$file" ]; then
        fail "no action file $file"
        return
    fi
    well_formed "$file" || fail "$file has lines that are not keys"
    [ "$(value 'Name[ja]' "$group" "$file")" = "$caption" ] || fail "$file: Name[ja] is not $caption"
    [ -n "$(value Name "$group" "$file")" ] || fail "$file: no Name"
}

for action in encode restore; do
    case $action in
        encode) caption=暗証問題で暗証化 ;;
        restore) caption=暗証問題で復元 ;;
    esac

    # Dolphin (KDE): a service menu, which KDE runs only when executable.
    kio="$root/$datadir/kio/servicemenus/anshou-$action.desktop"
    check_action "$kio" "Desktop Action $action" "$caption"
    if [ -f "$kio" ]; then
        [ -x "$kio" ] || fail "$kio is not executable"
        [ "$(value Type 'Desktop Entry' "$kio")" = Service ] || fail "$kio: Type is not Service"
        [ "$(value Actions 'Desktop Entry' "$kio")" = "$action;" ] || fail "$kio: Actions is not $action;"
        [ "$(value X-KDE-RequiredNumberOfUrls 'Desktop Entry' "$kio")" = 1 ] || fail "$kio: not for one file"
        runs_program "$kio" "Desktop Action $action"
    fi

    # Nemo.
    nemo="$root/$datadir/nemo/actions/anshou-$action.nemo_action"
    check_action "$nemo" "Nemo Action" "$caption"
    if [ -f "$nemo" ]; then
        [ "$(value Selection 'Nemo Action' "$nemo")" = s ] || fail "$nemo: not for one file (Selection=s)"
        runs_program "$nemo" "Nemo Action"
    fi

    # Caja and PCManFM-Qt: a FileManager-Actions action with one profile.
    fma="$root/$datadir/file-manager/actions/anshou-$action.desktop"
    check_action "$fma" "Desktop Entry" "$caption"
    if [ -f "$fma" ]; then
        [ "$(value Type 'Desktop Entry' "$fma")" = Action ] || fail "$fma: Type is not Action"
        profile="$(value Profiles 'Desktop Entry' "$fma")"
        profile="${profile%;}"
        [ -n "$profile" ] && [ "$(value SelectionCount "X-Action-Profile $profile" "$fma")" = "=1" ] ||
            fail "$fma: its profile '$profile' is not for one file"
        runs_program "$fma" "X-Action-Profile $profile"
    fi

    # Which files each offers itself for.
    if [ $action = encode ]; then
        # Every file but the tool's own, which open for restoring.
        own="application/x-anshou-question application/x-anshou-encoded"
        if [ -f "$kio" ]; then
            [ "$(value MimeType 'Desktop Entry' "$kio")" = 'all/allfiles;' ] || fail "$kio is not offered for every file"
            # KDE splits this list at commas only.
            excluded="$(value ExcludeServiceTypes 'Desktop Entry' "$kio")"
            [ "$(tr ',' '\n' <<<"$excluded" | sort | xargs)" = "$(xargs -n1 <<<"$own" | sort | xargs)" ] ||
                fail "$kio: ExcludeServiceTypes=$excluded is not the tool's two types, split by commas"
        fi
        if [ -f "$fma" ]; then
            [ "$(value MimeTypes "X-Action-Profile $profile" "$fma")" = \
                'all/allfiles;!application/x-anshou-question;!application/x-anshou-encoded;' ] ||
                fail "$fma is not offered for every file but the tool's own"
        fi
        if [ -f "$nemo" ]; then
            [ "$(value Extensions 'Nemo Action' "$nemo")" = 'nodirs;' ] || fail "$nemo is not offered for every file"
            [ "$(value Conditions 'Nemo Action' "$nemo")" = 'exec <anshou-encodable %F>;' ] ||
                fail "$nemo does not ask anshou-encodable"
            check="$(dirname "$nemo")/anshou-encodable"
            if [ ! -x "$check" ]; then
                fail "no executable $check beside $nemo"
            else
                # Nemo passes the path; the check refuses the tool's own names in any case.
                while read -r path want; do
                    got=0
                    "$check" "$path" || got=1
                    [ "$got" = "$want" ] || fail "anshou-encodable \"$path\" gives $got, not $want"
                done <<'CASES'
/home/u/letter.txt 0
/home/u/archive.tar.gz 0
/home/u/monthly 0
/home/u/notes.mon.txt 0
/home/u/a.mon 1
/home/u/A.MON 1
/home/u/a.qu1 1
/home/u/a.Qu1 1
/home/u/フォルダー/宛先.mon 1
CASES
            fi
        fi
    else
        [ -f "$kio" ] && { [ "$(value MimeType 'Desktop Entry' "$kio")" = 'application/x-anshou-question;' ] ||
            fail "$kio is not offered for question files"; }
        [ -f "$nemo" ] && { [ "$(value Mimetypes 'Nemo Action' "$nemo")" = 'application/x-anshou-question;' ] ||
            fail "$nemo is not offered for question files"; }
        [ -f "$fma" ] && { [ "$(value MimeTypes "X-Action-Profile $profile" "$fma")" = 'application/x-anshou-question;' ] ||
            fail "$fma is not offered for question files"; }
    fi
done

[ "$failures" -eq 0 ]
