# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154  # build, scratch, root: set by scripts/e2e.sh
# End-to-end step: the right-click menus and the file icons in Nemo, Caja and
# Dolphin, each run when installed (scripts/deps.sh installs Nemo and Caja;
# Dolphin brings about 230 packages, so it is tried where it is there). The
# build is installed as a user installs it, cmake --install into ~/.local of
# a scratch home. In each file manager:
# - a folder with a file and an encoded file shows the encoded file's own
#   icon (its gold key), and the file's menu has one entry with the
#   program's icon, 暗証問題で暗証化, which starts the program with the file;
# - a folder with a question file shows its own icon (the blue page), and
#   its menu has two entries with the program's icon, the type's default
#   program (暗証問題で開く) and 暗証問題で復元, never 暗証問題で暗証化;
#   the last one opens 復元 with the file.
# Sourced by scripts/e2e.sh after the pcmanfm-qt step; uses its variables
# ($build, $scratch) and _fm_program_with of file_manager_actions.sh.

# The shown menu of the program with window class $1: an unframed window.
_fmm_popup() {
    local w
    for w in $(timeout 5 xdotool search --onlyvisible --class "$1" 2>/dev/null || true); do
        if timeout 5 xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
            E2E_FOUND=$w
            return 0
        fi
    done
    return 1
}

# The entries of menu window $1 that show the program's icon (its gold key
# in the icon column): "x y" of each, top to bottom.
_fmm_icon_entries() {
    local picture="$E2E_OUT/.fmm-menu.png"
    timeout 20 import -silent -window "$1" "$picture" 2>/dev/null || return 0
    # One column of the icon strip's left 48 pixels: a row is inked where
    # any of its pixels is the key's gold.
    convert "$picture" -crop 48x+0+0 +repage -fuzz 12% -fill black +opaque '#f0b429' -fill white -opaque '#f0b429' \
        -colorspace gray -scale '1x!' -depth 8 gray:- | od -An -v -tu1 |
        awk '{ for (i = 1; i <= NF; i++) { y++; ink = $i > 0
                 if (ink && !before) top = y
                 if (!ink && before) print 24, int((top + y) / 2)
                 before = ink } }
             END { if (before) print 24, int((top + y) / 2) }'
}

# Pixels of window $1 in colour $2 (fuzz $3).
_fmm_pixels() {
    local picture="$E2E_OUT/.fmm-window.png"
    timeout 20 import -silent -window "$1" "$picture" 2>/dev/null || { echo 0; return; }
    convert "$picture" -fuzz "$3" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:
}
_fmm_shows() { (($(_fmm_pixels "$1" "$2" "$3") >= $4)); }

_fmm_window() { # a shown, framed window of class $1
    local w
    for w in $(timeout 5 xdotool search --onlyvisible --class "$1" 2>/dev/null || true); do
        timeout 5 xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: no' || continue
        E2E_FOUND=$w
        return 0
    done
    return 1
}

_fmm_ended() { ! kill -0 "$fmm_pid" 2>/dev/null; }

# Opens file manager $1 (window class $2) on folder $3 in the scratch
# session. Sets fmm_window.
_fmm_open_menu() {
    local program=$1 class=$2 dir=$3
    local -a command
    case $program in
        nemo) command=(nemo --no-desktop "$dir") ;;
        caja) command=(caja --no-desktop --browser "$dir") ;;
        dolphin) command=(dolphin "$dir") ;;
    esac
    (
        cd "$dir" || exit
        exec env -i PATH="$fmm_home/.local/bin:$PATH" HOME="$fmm_home" LANG=C.UTF-8 LANGUAGE=ja \
            DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" QT_QPA_PLATFORM=xcb \
            XDG_DATA_HOME="$fmm_home/.local/share" XDG_CONFIG_HOME="$fmm_home/.config" \
            XDG_CACHE_HOME="$fmm_home/.cache" XDG_RUNTIME_DIR="$fmm_home/runtime" \
            dbus-run-session -- "${command[@]}"
    ) >>"$E2E_OUT/$program.log" 2>&1 &
    fmm_pid=$!
    E2E_PIDS+=("$fmm_pid")
    e2e_wait 30 "the window of $program" _fmm_window "$class"
    fmm_window=$E2E_FOUND
    e2e_activate "$fmm_window"
    local m
    read -r -a m < <(e2e_frame_of "$fmm_window")
    timeout 10 xdotool mousemove $(((m[0] + m[2]) / 2)) $(((m[1] + m[3]) * 3 / 4)) || true
    local raw="$E2E_OUT/.fmm-window.ppm"
    rm -f "$raw"
    e2e_wait 20 "a steady picture of $program" _e2e_steady "$fmm_window" "$raw"
    rm -f "$raw"
}

_fmm_menu_for() { # selects file $1 in the open file manager and opens its menu
    e2e_type "$1"
    sleep 0.5
    # Nemo and Caja select as the name is typed into a search box, which
    # would take the Menu key.
    case $fmm_program in nemo | caja) e2e_key Escape ;; esac
    e2e_key Menu
    e2e_wait 20 "the menu of $fmm_program" _fmm_popup "$fmm_class"
    fmm_menu=$E2E_FOUND
    if [ "$fmm_program" = dolphin ]; then
        e2e_wait 20 "the menu of $fmm_program to show the program's icon" _fmm_has_icon "$fmm_menu"
    else
        e2e_wait 20 "the menu of $fmm_program read by AT-SPI" _fmm_has_names
    fi
    local raw="$E2E_OUT/.fmm-menu.ppm"
    rm -f "$raw"
    e2e_wait 20 "a steady picture of the menu" _e2e_steady "$fmm_menu" "$raw"
    rm -f "$raw"
}
_fmm_has_icon() { [ -n "$(_fmm_icon_entries "$1")" ]; }

# The names of the shown menu's entries, "x y name" a line, read through the
# file manager's own session bus, where its accessibility bus is.
_fmm_names() {
    local pid bus
    pid=$(timeout 5 xdotool getwindowpid "$fmm_window" 2>/dev/null) || return 0
    bus=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p')
    [ -n "$bus" ] || return 0
    DBUS_SESSION_BUS_ADDRESS=$bus timeout 20 /usr/bin/python3 "$root/e2e/menu_entries.py" "$fmm_program" 2>/dev/null || true
}
_fmm_has_names() { [ -n "$(_fmm_names)" ]; }

# Checks the shown menu by name: $1 must be there, $2 must not; clicks $1.
_fmm_check_names() {
    local want=$1 unwanted=$2 names
    names=$(_fmm_names)
    printf '%s\n' "$names" >"$E2E_OUT/$fmm_program-menu-entries.txt"
    grep -qP "\t\Q$want\E$" <<<"$names" ||
        e2e_fail "$fmm_program's menu has no $want (entries in $E2E_OUT/$fmm_program-menu-entries.txt)"
    ! grep -qP "\t\Q$unwanted\E$" <<<"$names" ||
        e2e_fail "$fmm_program's menu offers $unwanted (entries in $E2E_OUT/$fmm_program-menu-entries.txt)"
    local -a place
    read -r -a place < <(grep -P "\t\Q$want\E$" <<<"$names" | head -n 1 | cut -f 1,2)
    timeout 10 xdotool mousemove "${place[0]}" "${place[1]}" sleep 0.3 click 1 ||
        e2e_fail "xdotool could not click $want"
}

_fmm_close() {
    e2e_activate "$fmm_window"
    e2e_key ctrl+q
    e2e_wait 20 "$fmm_program to end" _fmm_ended
    wait "$fmm_pid" 2>/dev/null || true
}

# Clicks the last entry with the program's icon of the shown menu.
_fmm_choose_last() {
    local -a places
    mapfile -t places < <(_fmm_icon_entries "$fmm_menu")
    local -a place
    read -r -a place <<<"${places[-1]}"
    timeout 10 xdotool mousemove --window "$fmm_menu" "${place[0]}" "${place[1]}" sleep 0.3 click 1 ||
        e2e_fail "xdotool could not click the menu entry"
}

_fmm_try() { # PROGRAM CLASS
    fmm_program=$1 fmm_class=$2
    local entries
    e2e_log "$fmm_program: a file and an encoded file"
    _fmm_open_menu "$1" "$2" "$fmm_files/plain"
    e2e_wait 20 "$fmm_program to show the encoded file's icon" _fmm_shows "$fmm_window" '#f0b429' 8% 40
    e2e_shot "$fmm_window" "$fmm_program-icons"
    e2e_activate "$fmm_window"
    _fmm_menu_for letter.txt
    timeout 20 import -silent -window "$fmm_menu" "$E2E_OUT/screenshots/$fmm_program-menu.png" 2>/dev/null || true
    if [ "$fmm_program" = dolphin ]; then
        entries=$(_fmm_icon_entries "$fmm_menu" | wc -l)
        [ "$entries" = 1 ] ||
            e2e_fail "$fmm_program's menu for letter.txt has $entries entries with the program's icon, not 1 (see $fmm_program-menu.png)"
        _fmm_choose_last
    else
        _fmm_check_names 暗証問題で暗証化 暗証問題で復元
    fi
    e2e_wait 30 "暗証問題 started with letter.txt from $fmm_program" _fm_program_with "$fmm_files/plain/letter.txt"
    local main=$E2E_FOUND
    e2e_activate "$main"
    e2e_key alt+F4
    e2e_window_gone "$main" "暗証問題"
    _fmm_close

    e2e_log "$fmm_program: a question file"
    _fmm_open_menu "$1" "$2" "$fmm_files/question"
    e2e_wait 20 "$fmm_program to show the question file's icon" _fmm_shows "$fmm_window" '#2f6fc0' 4% 100
    e2e_shot "$fmm_window" "$fmm_program-question-icon"
    e2e_activate "$fmm_window"
    _fmm_menu_for letter.txt.mon
    timeout 20 import -silent -window "$fmm_menu" "$E2E_OUT/screenshots/$fmm_program-menu-question.png" 2>/dev/null || true
    if [ "$fmm_program" = dolphin ]; then
        entries=$(_fmm_icon_entries "$fmm_menu" | wc -l)
        [ "$entries" = 2 ] || e2e_fail "$fmm_program's menu for letter.txt.mon has $entries entries with the program's icon, not 2: 暗証問題で開く and 暗証問題で復元 (see $fmm_program-menu-question.png)"
        _fmm_choose_last
    else
        _fmm_check_names 暗証問題で復元 暗証問題で暗証化
    fi
    e2e_wait 30 "暗証問題 started with letter.txt.mon from $fmm_program" _fm_program_with "$fmm_files/question/letter.txt.mon"
    main=$E2E_FOUND
    e2e_window "復元"
    local restore=$E2E_FOUND
    e2e_activate "$restore"
    e2e_key alt+F4
    e2e_window_gone "$restore" "復元"
    e2e_activate "$main"
    e2e_key alt+F4
    e2e_window_gone "$main" "暗証問題"
    _fmm_close
    e2e_log "$fmm_program: icons shown; 暗証問題で暗証化 for letter.txt only, 暗証問題で復元 for letter.txt.mon"
}

e2e_file_manager_menus() {
    e2e_step "7b the right-click menus and file icons in Nemo, Caja and Dolphin"
    local -a found=()
    command -v nemo >/dev/null && found+=(nemo)
    command -v caja >/dev/null && [ -e /usr/share/caja-actions ] && found+=(caja)
    command -v dolphin >/dev/null && found+=(dolphin)
    if ((${#found[@]} == 0)); then
        e2e_log "none of Nemo, Caja (with caja-actions) and Dolphin is installed: step skipped"
        return 0
    fi
    [ -f "$build/CMakeCache.txt" ] || { e2e_log "no build folder to install from: step skipped"; return 0; }
    fmm_home="$scratch/fm-home"
    fmm_files="$scratch/fm-files"
    mkdir -p "$fmm_home/runtime" "$fmm_files/plain" "$fmm_files/question"
    chmod 700 "$fmm_home/runtime"
    # As a user installs it: the types and the databases made at once.
    HOME="$fmm_home" XDG_DATA_HOME="$fmm_home/.local/share" XDG_DATA_DIRS=/usr/local/share:/usr/share \
        cmake --install "$build" --prefix "$fmm_home/.local" >"$E2E_OUT/fm-install.log" 2>&1 ||
        e2e_fail "cmake --install into the scratch home failed (see $E2E_OUT/fm-install.log)"
    # Caja gathers every action in a submenu of its own unless told not to.
    mkdir -p "$fmm_home/.config/caja-actions"
    printf '[runtime]\nitems-create-root-menu=false\n' >"$fmm_home/.config/caja-actions/caja-actions.conf"
    # Dolphin opens each folder afresh, not the tabs of its last run.
    printf '[General]\nRememberOpenedTabs=false\n' >"$fmm_home/.config/dolphinrc"
    printf 'a letter\n' >"$fmm_files/plain/letter.txt"
    printf 'scrambled' >"$fmm_files/plain/letter.txt.qu1"
    printf '\x88\xb6\x90\xe6\x82\xcd\x81\x48\r\n' >"$fmm_files/question/letter.txt.mon" # 宛先は？
    local program
    for program in "${found[@]}"; do
        case $program in
            nemo) _fmm_try nemo nemo ;;
            caja) _fmm_try caja caja ;;
            dolphin) _fmm_try dolphin dolphin ;;
        esac
    done
}
