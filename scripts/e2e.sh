#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End to end: the real program in a real X server (Xvfb) under a small window
# manager, driven with the mouse and the keyboard (xdotool) as a user would,
# in a scratch folder: encode a file under two questions, cancel a long
# encoding from its progress dialog, restore it from the encoded file, compare files, obliterate one. Every step checks the files on
# disk; pictures of the windows go to the build folder.
#
#   scripts/e2e.sh PATH_TO_anshou
#
# E2E_OUT                   where pictures and logs go (default: the build
#                           folder of the program, in e2e/)
# E2E_TIMEOUT               seconds the whole run may take (default 180)
# E2E_UPDATE_SCREENSHOTS=1  also copy the pictures into docs/screenshots/
set -Eeuo pipefail
export LC_ALL=C.UTF-8

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
anshou="${1:?usage: scripts/e2e.sh PATH_TO_anshou}"
[ -x "$anshou" ] || { echo "e2e: $anshou is not an executable" >&2; exit 1; }
anshou="$(cd "$(dirname "$anshou")" && pwd)/$(basename "$anshou")"
build="$(dirname "$(dirname "$anshou")")"
if [ -z "${E2E_OUT:-}" ]; then
    # Beside the build of the program; a program from elsewhere (an installed
    # one) gets a folder of its own in /tmp.
    if [ -f "$build/CMakeCache.txt" ]; then E2E_OUT="$build/e2e"; else E2E_OUT="$(mktemp -d /tmp/anshou-e2e-out.XXXXXX)"; fi
fi
timeout_s="${E2E_TIMEOUT:-180}"
# The X server, the window manager and the tools that drive them: installed
# when missing (through sudo when not root), as scripts/test.sh does.
. "$root/scripts/deps.sh"
anshou_install_packages "${ANSHOU_E2E_PACKAGES[@]}"

. "$root/e2e/lib.sh"

mkdir -p "$E2E_OUT"
rm -rf "$E2E_OUT/screenshots" "$E2E_OUT/failure-screen.png" "$E2E_OUT/.failure-reason"
mkdir -p "$E2E_OUT/screenshots"
E2E_APP_LOG="$E2E_OUT/anshou.log"
E2E_DEADLINE_MS=$(($(e2e_ms) + timeout_s * 1000))
scratch="$(mktemp -d /tmp/anshou-e2e.XXXXXX)"
passed=0

finish() {
    local status=$?
    trap - ERR
    kill "$watchdog" 2>/dev/null || true
    e2e_stop_all
    if [ "$passed" = 1 ]; then
        rm -rf "$scratch"
    else
        echo "e2e: the scratch folder is kept: $scratch" >&2
    fi
    exit "$status"
}
trap finish EXIT
trap 'e2e_fail "a command failed (line $LINENO: $BASH_COMMAND)"' ERR
trap 'e2e_fail "the run took longer than $timeout_s s"' USR1
# The hard stop, should a command hang past the deadline that every wait
# keeps: asks the run to fail; ends its own sleep when ended.
(
    trap 'kill $sleeper 2>/dev/null; exit 0' TERM
    sleep $((timeout_s + 15)) & sleeper=$!
    wait "$sleeper" && kill -USR1 $$
) >/dev/null 2>&1 &
watchdog=$!

# ---- what the run types and the files it works on

work="$scratch/書類"
kept="$scratch/控え"
mkdir -p "$work" "$kept"
original="$work/秘密の資料.bin"
questions="$original.mon"
encoded="$original.qu1"
saved="$kept/秘密の資料.bin"
altered="$kept/一部違う.bin"
doomed="$work/消去する下書き.txt"
large="$work/大きな資料.bin"

q1="好きな色は？"
a1="青い空"
q2="初めて飼った猫の名前"
a2="たまちゃん"

# The question file: each question in code page 932, ended by CR LF. The
# bytes are written out here and checked against iconv and against the
# vendor's table the program's conversion is built from.
expected_questions_hex="8d4482ab82c8904682cd81480d0a"
expected_questions_hex+="8f8982df82c48e9482c182bd944c82cc96bc914f0d0a"

# The folder holds exactly the names given, nothing left behind.
folder_holds() {
    local folder=$1 got want
    shift
    got=$(ls -A "$folder" | sort)
    want=$(printf '%s\n' "$@" | sort)
    [ "$got" = "$want" ] || e2e_fail "$folder holds: ${got//$'\n'/ }; expected: ${want//$'\n'/ }"
}

cp932_from_table() {
    local text=$1 i c code hex out=""
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        printf -v code '0x%04x' "'$c"
        hex=$(awk -v cp="$code" '
            /^WCTABLE/ { table = 1; next }
            table && $1 == cp { v = $2; gsub(/\r|0x/, "", v); print v; exit }' \
            "$root/core/cipher/data/bestfit932.txt")
        [ -n "$hex" ] || e2e_fail "no code page 932 bytes for $c in the table"
        # One byte or two, whatever the number of digits the table writes.
        if ((16#$hex < 256)); then printf -v hex '%02x' $((16#$hex)); else printf -v hex '%04x' $((16#$hex)); fi
        out+=$hex
    done
    echo "$out"
}

# ---- the display, the keyboard, the program

# ---- a home of the run's own (e2e/home_unchanged.sh)
. "$root/e2e/home_unchanged.sh"
e2e_use_scratch_home "$scratch/home"

e2e_step "0 start the X server, the window manager and the program"
e2e_start_display
e2e_keyboard_for "$original" "$questions" "$saved" "$altered" "$doomed" "$large" "$q1" "$a1" "$q2" "$a2"
e2e_start_window_manager "$root/e2e/openbox-rc.xml"

# Starts the program with the given arguments in a clean environment of the
# run's own: Qt keeps the file dialog's history in the configuration folder,
# which must be neither the user's nor an earlier run's.
e2e_start_program() {
    (
        cd "$work"
        exec env -i PATH="$PATH" HOME="$scratch/home" LANG=C.UTF-8 \
            DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" QT_QPA_PLATFORM=xcb \
            XDG_CONFIG_HOME="$scratch/home/config" XDG_CACHE_HOME="$scratch/home/cache" \
            XDG_DATA_HOME="$scratch/home/data" XDG_RUNTIME_DIR="$scratch/home/runtime" \
            "$anshou" "$@"
    ) >>"$E2E_APP_LOG" 2>&1 &
    app_pid=$!
    E2E_PIDS+=("$app_pid")
    E2E_APP_PID=$app_pid
}

_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# Closes the main window and waits for the program to end well.
e2e_quit_program() {
    e2e_activate "$1"
    e2e_key alt+F4
    e2e_wait 20 "the program to end after its main window closed" _ended
    local status=0
    wait "$app_pid" || status=$?
    [ "$status" = 0 ] || e2e_fail "the program ended with status $status"
}

: >"$E2E_APP_LOG"
e2e_start_program

e2e_window "暗証問題"
make=$E2E_FOUND
e2e_log "window 暗証問題 (Make): $make"

# Window widths in twips, and the places of the controls the run uses.
make_twips=8460
make_frame=(120 840)
rev_twips=5895
hikaku_twips=8490

# Chooses a file in the file dialog titled $1: the full path typed into the
# name box, then Enter.
choose_in_dialog() {
    local title=$1 path=$2 picture=${3:-}
    e2e_window "$title"
    local dialog=$E2E_FOUND
    e2e_activate "$dialog"
    [ -z "$picture" ] || e2e_shot "$dialog" "$picture"
    e2e_type "$path"
    # The dialog reads folders in the background and opens the name box's
    # completion list once the typed path's folder is read, even when the
    # dialog has closed by then; that list then swallows the next click or
    # keys. So Enter waits for the list.
    e2e_wait 20 "the completion list of the file name box" _e2e_popup_shown
    e2e_key Return
    e2e_window_gone "$dialog" "$title"
    e2e_wait 20 "the completion list to close" _e2e_no_popup
}

# Accepts a message box titled $1 (not one of the windows given after it)
# with Enter; keeps its picture in the build folder as $2.
accept_message() {
    local title=$1 picture=$2
    shift 2
    e2e_window "$title" "$@"
    local box=$E2E_FOUND
    e2e_shot "$box" "$picture"
    e2e_key Return
    e2e_window_gone "$box" "$title"
}

# ---- 1 encode

e2e_step "1 encode in 暗証問題 (Make)"
head -c 307213 /dev/urandom >"$original"
cp "$original" "$saved"

e2e_click "$make" $make_twips 7200 360 975 375                    # 読込
choose_in_dialog "ﾌｧｲﾙを選択" "$original" file-dialog

add_question() {
    e2e_click "$make" $make_twips 840 3240 7095 270 "${make_frame[@]}"   # Text1
    e2e_type "$1"
    e2e_click "$make" $make_twips 840 3600 7095 270 "${make_frame[@]}"   # Text2
    e2e_type "$2"
    e2e_click "$make" $make_twips 5880 3960 2055 375 "${make_frame[@]}"  # 問題の追加
}
add_question "$q1" "$a1"
add_question "$q2" "$a2"
e2e_shot "$make" make

e2e_click "$make" $make_twips 6240 6000 1935 495                  # 暗証化開始
accept_message "暗証問題" message-encoded "$make"

[ -f "$questions" ] || e2e_fail "no question file $questions"
[ -f "$encoded" ] || e2e_fail "no encoded file $encoded"
from_iconv=$(printf '%s\r\n%s\r\n' "$q1" "$q2" | iconv -f UTF-8 -t CP932 | od -An -v -tx1 | tr -d ' \n')
from_table=$(cp932_from_table "$q1"$'\r\n'"$q2"$'\r\n')
[ "$from_iconv" = "$expected_questions_hex" ] ||
    e2e_fail "iconv gives $from_iconv for the questions, not $expected_questions_hex"
[ "$from_table" = "$expected_questions_hex" ] ||
    e2e_fail "the table gives $from_table for the questions, not $expected_questions_hex"
got=$(e2e_hex_of "$questions")
[ "$got" = "$expected_questions_hex" ] ||
    e2e_fail "the question file holds $got, not $expected_questions_hex (typed text lost or changed?)"
[ "$(stat -c %s "$encoded")" = "$(stat -c %s "$original")" ] ||
    e2e_fail "the encoded file has $(stat -c %s "$encoded") bytes, the original $(stat -c %s "$original")"
! cmp -s "$encoded" "$original" || e2e_fail "the encoded file equals the original"
cmp -s "$original" "$saved" || e2e_fail "encoding changed the original"
folder_holds "$work" "${original##*/}" "${questions##*/}" "${encoded##*/}"
cp "$questions" "$kept/questions" && cp "$encoded" "$kept/encoded"
e2e_log "question file and encoded file as expected"

# ---- 1b a long encoding: the progress dialog, then キャンセル

e2e_step "1b a long encoding shows its progress and is cancelled"
# 4 GiB of allocated zeros: read at once, so the run is as long as writing
# its encoded copy, seconds here; cancelled after a second or so.
fallocate -l 4G "$large"
e2e_click "$make" $make_twips 7200 360 975 375                    # 読込
choose_in_dialog "ﾌｧｲﾙを選択" "$large"
e2e_click "$make" $make_twips 6240 6000 1935 495                  # 暗証化開始
e2e_window "暗証化"
progress=$E2E_FOUND
# The main window shows its running caption and is still drawn behind the dialog.
_e2e_find "暗証問題　　　暗証化処理中・・・" || e2e_fail "the main window does not show its running caption"
# One picture, not a steady one: the bar keeps moving.
timeout 20 import -silent -window "$progress" "ppm:$E2E_OUT/screenshots/.progress.ppm" &&
    convert "ppm:$E2E_OUT/screenshots/.progress.ppm" -strip "png:$E2E_OUT/screenshots/progress.png" ||
    e2e_fail "no picture of the progress dialog"
rm -f "$E2E_OUT/screenshots/.progress.ppm"
# The whole screen too: the dialog over the main window, both drawn.
timeout 20 import -silent -window root "$E2E_OUT/screenshots/progress-screen.png" ||
    e2e_fail "no picture of the screen with the progress dialog"
e2e_key Escape                                                    # as キャンセル
accept_message "暗証問題" message-cancelled "$make"
[ ! -e "$large.qu1" ] || e2e_fail "a cancelled encoding left $large.qu1"
_e2e_find "暗証問題" || e2e_fail "the main window's caption did not return to 暗証問題"
rm -f "$large"
folder_holds "$work" "${original##*/}" "${questions##*/}" "${encoded##*/}"
e2e_log "cancelled encoding left no encoded file"

# ---- 2 restore

e2e_step "2 restore in 復元 (Rev)"
e2e_click "$make" $make_twips 4200 6000 1935 495                  # ファイルの復元
e2e_window "復元"
rev=$E2E_FOUND
# The restored bytes can only come from the encoded file.
rm "$original"
# While 復元 is open the main window takes no input: its 読込 opens nothing.
e2e_click "$make" $make_twips 7200 360 975 375
e2e_absent 2 "ﾌｧｲﾙを選択"

e2e_click "$rev" $rev_twips 120 120 2655 375                      # 問題ファイル読込
choose_in_dialog "ﾌｧｲﾙを選択" "$questions"
answer() {
    e2e_click "$rev" $rev_twips 120 1920 5535 270                 # Text1
    [ -z "$1" ] || e2e_type "$1"
}
confirm() { e2e_click "$rev" $rev_twips 2040 2400 1695 495; }     # 確定
back() { e2e_click "$rev" $rev_twips 120 2400 1695 495; }         # 前に戻る
answer "$a1"
e2e_shot "$rev" rev
confirm
answer "$a2"
confirm
# Back to the second question, which shows its answer again; confirm it as it stands.
back
answer ""
confirm
e2e_click "$rev" $rev_twips 3960 2400 1695 495                    # 復元開始
accept_message "暗証問題" message-restored "$make" "$rev"

[ -f "$original" ] || e2e_fail "no restored file $original"
cmp "$original" "$saved" ||
    e2e_fail "the restored file differs from the original (an answer typed into 復元 lost? see rev.png)"
cmp -s "$questions" "$kept/questions" || e2e_fail "restoring changed the question file"
cmp -s "$encoded" "$kept/encoded" || e2e_fail "restoring changed the encoded file"
folder_holds "$work" "${original##*/}" "${questions##*/}" "${encoded##*/}"
e2e_log "restored file equals the original byte for byte"

e2e_activate "$rev"
e2e_key alt+F4
e2e_window_gone "$rev" "復元"
# The main window takes input again: its 読込 opens the file dialog.
e2e_click "$make" $make_twips 7200 360 975 375
e2e_window "ﾌｧｲﾙを選択"
dialog=$E2E_FOUND
e2e_key Escape
e2e_window_gone "$dialog" "ﾌｧｲﾙを選択"

# ---- 3 compare

e2e_step "3 compare in 照合 (Hikaku)"
cp "$saved" "$altered"
size=$(stat -c %s "$saved")
# cmp's list of differing bytes (position, byte, byte; octal); none for equal files.
differing_bytes() { cmp -l "$1" "$2" || [ $? = 1 ]; }
# Known differences: the first byte, byte 1000 and the last byte, each XOR 0xFF.
byte_at() { od -An -tu1 -j $(($2 - 1)) -N1 "$1" | tr -d ' '; }
flip() {
    printf "$(printf '\\%03o' $(($(byte_at "$altered" "$1") ^ 255)))" |
        dd of="$altered" bs=1 seek=$(($1 - 1)) conv=notrunc status=none
}
for at in 1 1000 "$size"; do flip "$at"; done
expected_cmp=$(for at in 1 1000 "$size"; do
    printf '%d %o %o\n' "$at" "$(byte_at "$saved" "$at")" "$(byte_at "$altered" "$at")"
done)
[ "$(differing_bytes "$saved" "$altered" | awk '{print $1, $2, $3}')" = "$expected_cmp" ] ||
    e2e_fail "the altered file does not differ exactly at 1, 1000 and $size"

e2e_click "$make" $make_twips 120 6000 1935 495                   # ファイルの照合
e2e_window "照合"
hikaku=$E2E_FOUND
e2e_click "$hikaku" $hikaku_twips 7680 60 615 375                 # 読込 ①
choose_in_dialog "比較対照①のファイルを選択" "$original"
e2e_click "$hikaku" $hikaku_twips 7680 540 615 375                # 読込 ②
choose_in_dialog "比較対照②のファイルを選択" "$saved"
# The list's inside, within its border, in pixels.
e2e_size "$hikaku"
list_box=($((120 * E2E_WIDTH / hikaku_twips + 3)) $((1080 * E2E_WIDTH / hikaku_twips + 3))
          $((4815 * E2E_WIDTH / hikaku_twips - 6)) $((1140 * E2E_WIDTH / hikaku_twips - 6)))
# Whether the list shows $1 lines of text; keeps its count in list_lines.
list_shows() {
    timeout 20 import -silent -window "$hikaku" "$E2E_OUT/list.png" 2>/dev/null || return 1
    list_lines=$(e2e_text_lines "$E2E_OUT/list.png" "${list_box[@]}")
    [ "$list_lines" = "$1" ]
}
# Compares, waits for the list to show the expected number of lines, keeps the picture.
run_comparison() {
    local want=$1 picture=$2
    list_lines="?"
    e2e_click "$hikaku" $hikaku_twips 5040 1680 3255 495          # 照合開始
    e2e_park_pointer
    e2e_wait 20 "the list to show $want lines (it shows $list_lines; see $E2E_OUT/list.png)" list_shows "$want"
    e2e_shot "$hikaku" "$picture"
    rm -f "$E2E_OUT/list.png"
}
# Equal files: the one line that says no data differs.
run_comparison 1 hikaku-same

e2e_click "$hikaku" $hikaku_twips 7680 540 615 375                # 読込 ②
choose_in_dialog "比較対照②のファイルを選択" "$altered"
# One line for each byte cmp finds different, and the count line.
differences=$(differing_bytes "$original" "$altered" | wc -l)
run_comparison $((differences + 1)) hikaku
e2e_log "comparison lists $differences differences as cmp finds them"
{ cmp -s "$original" "$saved" && cmp -s "$questions" "$kept/questions"; } ||
    e2e_fail "comparing changed a file"

e2e_activate "$hikaku"
e2e_key alt+F4
e2e_window_gone "$hikaku" "照合"

# ---- 4 obliterate

e2e_step "4 obliterate with ファイルの抹殺"
printf '下書き\r\n' | iconv -f UTF-8 -t CP932 >"$doomed"
cp "$doomed" "$kept/draft"
ask_obliteration() {
    e2e_click "$make" $make_twips 2160 6000 1935 495              # ファイルの抹殺
    choose_in_dialog "抹殺ファイルを選択" "$doomed"
    e2e_window "ファイルの抹殺"
    box=$E2E_FOUND
}
# いいえ is the default: Enter keeps the file.
ask_obliteration
e2e_shot "$box" obliterate-confirm
e2e_key Return
e2e_window_gone "$box" "ファイルの抹殺"
cmp -s "$doomed" "$kept/draft" || e2e_fail "answering いいえ did not keep $doomed as it was"
# はい(Y): its mnemonic answers Yes.
ask_obliteration
e2e_key alt+y
e2e_window_gone "$box" "ファイルの抹殺"
accept_message "暗証問題" message-obliterated "$make"
[ ! -e "$doomed" ] || e2e_fail "$doomed is still there after はい"
folder_holds "$work" "${original##*/}" "${questions##*/}" "${encoded##*/}"
e2e_log "obliterated file is gone"

# ---- 5 quit

e2e_step "5 close 暗証問題 (Make)"
e2e_quit_program "$make"

. "$root/e2e/open_by_argument.sh"
e2e_open_by_argument

# The file manager's right-click actions, in pcmanfm-qt.
. "$root/e2e/file_manager_actions.sh"
e2e_file_manager_actions
# The same menus and the file icons in Nemo, Caja and Dolphin, where installed.
. "$root/e2e/file_manager_menus.sh"
e2e_file_manager_menus

. "$root/e2e/close_during_run.sh"
e2e_close_during_run

. "$root/e2e/shape_mismatch.sh"
e2e_shape_mismatch

if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ]; then
    mkdir -p "$root/docs/screenshots"
    for name in make file-dialog rev hikaku obliterate-confirm progress; do
        cp "$E2E_OUT/screenshots/$name.png" "$root/docs/screenshots/$name.png"
    done
    e2e_log "pictures copied into $root/docs/screenshots"
fi
# ---- the user's home as it was (e2e/home_unchanged.sh)
e2e_step "10 the home folder is as it was"
e2e_check_home_unchanged

passed=1
e2e_log "passed: pictures in $E2E_OUT/screenshots"
