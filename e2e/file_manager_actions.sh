# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154  # anshou, build, scratch, root: set by scripts/e2e.sh
# End-to-end step: the installed right-click actions in a real file manager
# (pcmanfm-qt, which reads the FileManager-Actions files). Its menu for a file
# lists 暗証問題で暗証化, for a question file 暗証問題で復元; choosing the
# entry starts the program with that file. Sourced by scripts/e2e.sh once the
# main run is over; uses its variables ($anshou, $build, $scratch).

_fm_popup() { # the file manager's shown menu, if any
    local w
    for w in $(timeout 5 xdotool search --onlyvisible --class pcmanfm-qt 2>/dev/null); do
        if timeout 5 xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
            E2E_FOUND=$w
            return 0
        fi
    done
    return 1
}

# Where in window $1 the program's icon shows (its gold key): "x y", or nothing.
_fm_icon_in() {
    local picture="$E2E_OUT/.fm-menu.png"
    timeout 20 import -silent -window "$1" "$picture" 2>/dev/null || return 0
    convert "$picture" -fuzz 12% -fill black +opaque '#f0b429' -fill white -opaque '#f0b429' \
        -format '%@' info: 2>/dev/null | awk -F'[x+]' '$1 > 0 && $1 < 40 { print $3 + int($1 / 2), $4 + int($2 / 2) }'
}

_fm_program_with() { # the program runs with argument $1: sets E2E_FOUND to its main window
    local w pid
    for w in $(timeout 5 xdotool search --onlyvisible --name '^暗証問題$' 2>/dev/null); do
        pid=$(timeout 5 xdotool getwindowpid "$w" 2>/dev/null) || continue
        if tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF "$1"; then
            E2E_FOUND=$w
            return 0
        fi
    done
    return 1
}

# Opens the file manager on $folder, selects file $1 by typing its name, opens
# the menu with the Menu key and chooses the entry with the program's icon.
# $2 names the picture of the menu.
_fm_choose_action_for() {
    local name=$1 picture=$2
    (
        cd "$folder" || exit
        exec env -i PATH="$fm/bin:$PATH" HOME="$fm/home" LANG=C.UTF-8 LANGUAGE=ja \
            DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" QT_QPA_PLATFORM=xcb \
            XDG_DATA_DIRS="$data" XDG_CONFIG_HOME="$fm/home/config" XDG_CACHE_HOME="$fm/home/cache" \
            XDG_DATA_HOME="$fm/home/data" XDG_RUNTIME_DIR="$fm/home/runtime" \
            dbus-run-session -- pcmanfm-qt "$folder"
    ) >>"$E2E_OUT/pcmanfm-qt.log" 2>&1 &
    fm_pid=$!
    E2E_PIDS+=("$fm_pid")
    e2e_window "${folder##*/}"
    local window=$E2E_FOUND
    fm_window=$window
    e2e_activate "$window"
    local m
    read -r -a m < <(e2e_frame_of "$window")
    timeout 10 xdotool mousemove $(((m[0] + m[2]) / 2)) $(((m[1] + m[3]) / 2)) || true
    # The folder is read in the background: type once its files are drawn.
    local raw="$E2E_OUT/.fm-window.ppm"
    rm -f "$raw"
    e2e_wait 20 "a steady picture of the file manager" _e2e_steady "$window" "$raw"
    rm -f "$raw"
    e2e_type "$name"
    sleep 0.5
    e2e_key Menu
    e2e_wait 20 "the file manager's menu" _fm_popup
    local menu=$E2E_FOUND place
    e2e_wait 20 "the menu's entry with the program's icon" _fm_has_icon "$menu"
    read -r -a place <<<"$(_fm_icon_in "$menu")"
    # The picture for the manual: the file manager with its menu open.
    local r
    read -r -a r < <(e2e_frame_of "$menu")
    timeout 20 import -silent -window root -crop \
        "$(((r[2] > m[2] ? r[2] : m[2]) - m[0]))x$(((r[3] > m[3] ? r[3] : m[3]) - m[1]))+${m[0]}+${m[1]}" \
        +repage "$E2E_OUT/screenshots/$picture.png" 2>/dev/null || true
    timeout 10 xdotool mousemove --window "$menu" "${place[0]}" "${place[1]}" sleep 0.3 click 1 ||
        e2e_fail "xdotool could not click the menu entry"
}
_fm_has_icon() { [ -n "$(_fm_icon_in "$1")" ]; }

_fm_ended() { ! kill -0 "$fm_pid" 2>/dev/null; }
_fm_close() { # closes the file manager's window: it ends, and its bus with it
    e2e_activate "$fm_window"
    e2e_key alt+F4
    e2e_wait 20 "the file manager to end" _fm_ended
    wait "$fm_pid" 2>/dev/null || true
}

e2e_file_manager_actions() {
    e2e_step "7 the file manager's right-click actions (pcmanfm-qt)"
    command -v pcmanfm-qt >/dev/null && command -v dbus-run-session >/dev/null ||
        e2e_fail "pcmanfm-qt and dbus-run-session are needed (scripts/deps.sh installs them)"
    fm="$scratch/file-manager"
    folder="$fm/files"
    mkdir -p "$fm/bin" "$fm/home/runtime" "$folder"
    chmod 700 "$fm/home/runtime"
    # The actions, types and icons of this build, installed into the scratch
    # folder; a program from elsewhere uses those installed with it.
    data=/usr/local/share:/usr/share
    if [ -f "$build/CMakeCache.txt" ]; then
        DESTDIR="$fm/install" cmake --install "$build" --prefix /usr >/dev/null
        update-mime-database "$fm/install/usr/share/mime" >/dev/null 2>&1
        data="$fm/install/usr/share:$data"
    fi
    # The actions start "anshou": this one.
    ln -s "$anshou" "$fm/bin/anshou"
    printf 'a letter\n' >"$folder/letter.txt"
    printf 'scrambled' >"$folder/letter.txt.qu1" # shows the encoded file's icon in the picture
    printf '\x88\xb6\x90\xe6\x82\xcd\x81\x48\r\n' >"$folder/letter.txt.mon" # 宛先は？ in code page 932

    _fm_choose_action_for letter.txt file-manager-menu
    e2e_wait 30 "暗証問題 started with letter.txt" _fm_program_with "$folder/letter.txt"
    local main=$E2E_FOUND
    e2e_shot "$main" file-manager-encode
    e2e_log "暗証問題で暗証化 is listed for letter.txt and opens 暗証問題 with it"
    e2e_activate "$main"
    e2e_key alt+F4
    e2e_window_gone "$main" "暗証問題"
    _fm_close

    _fm_choose_action_for letter.txt.mon file-manager-menu-question
    e2e_wait 30 "暗証問題 started with letter.txt.mon" _fm_program_with "$folder/letter.txt.mon"
    main=$E2E_FOUND
    e2e_window "復元"
    local restore=$E2E_FOUND
    e2e_shot "$restore" file-manager-restore
    e2e_log "暗証問題で復元 is listed for letter.txt.mon and opens 復元 with it"
    e2e_activate "$restore"
    e2e_key alt+F4
    e2e_window_gone "$restore" "復元"
    e2e_activate "$main"
    e2e_key alt+F4
    e2e_window_gone "$main" "暗証問題"
    _fm_close
    if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ]; then
        cp "$E2E_OUT/screenshots/file-manager-menu.png" "$root/docs/screenshots/file-manager-menu.png"
    fi
}
