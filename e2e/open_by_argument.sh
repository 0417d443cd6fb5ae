# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154  # original, questions, a1, a2, saved, work, rev_twips: set by scripts/e2e.sh
# End-to-end step: the program started as a file manager starts it, with the
# path of a question file. 復元 must open over 暗証問題, transient for it,
# with that file loaded; a missing file gives a message instead. Sourced by
# scripts/e2e.sh once the main run is over; uses its variables.

e2e_open_by_argument() {
    e2e_step "6 open a question file from the file manager (the program's argument)"
    rm "$original"
    e2e_start_program "$questions"
    e2e_window "暗証問題"
    local main=$E2E_FOUND
    e2e_window "復元"
    local restore=$E2E_FOUND
    # The window manager learns that 復元 belongs to 暗証問題.
    local owner
    owner=$(timeout 5 xprop -id "$restore" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
    [ -n "$owner" ] && (( owner == main )) ||
        e2e_fail "復元 is not transient for 暗証問題 (WM_TRANSIENT_FOR: ${owner:-none}, main window $(printf '0x%x' "$main"))"
    # ... and places it over the main window.
    local m r
    read -r -a m < <(e2e_frame_of "$main")
    read -r -a r < <(e2e_frame_of "$restore")
    local cx=$(((r[0] + r[2]) / 2)) cy=$(((r[1] + r[3]) / 2))
    (( cx > m[0] && cx < m[2] && cy > m[1] && cy < m[3] )) ||
        e2e_fail "復元 (${r[*]}) is not placed over 暗証問題 (${m[*]})"
    timeout 20 import -silent -window root "$E2E_OUT/screenshots/rev-over-make.png" 2>/dev/null || true
    e2e_log "復元 opened over 暗証問題, transient for it"

    # The file is loaded: its two questions take the answers, and the
    # restored file equals the original.
    e2e_click "$restore" $rev_twips 120 1920 5535 270                 # Text1
    e2e_type "$a1"
    e2e_click "$restore" $rev_twips 2040 2400 1695 495                # 確定
    e2e_click "$restore" $rev_twips 120 1920 5535 270
    e2e_type "$a2"
    e2e_click "$restore" $rev_twips 2040 2400 1695 495
    e2e_click "$restore" $rev_twips 3960 2400 1695 495                # 復元開始
    accept_message "暗証問題" message-restored-by-argument "$main" "$restore"
    cmp "$original" "$saved" || e2e_fail "restoring the question file given as argument did not give the original"
    e2e_log "the question file given as argument restores the original"

    e2e_activate "$restore"
    e2e_key alt+F4
    e2e_window_gone "$restore" "復元"
    e2e_quit_program "$main"

    # A file that does not exist: a message names it, and the main window stays usable.
    e2e_start_program "$work/無い.mon"
    # The message box has the main window's title; it is the one that belongs to another.
    e2e_window "暗証問題"
    main=$E2E_FOUND
    e2e_window "暗証問題" "$main"
    local box=$E2E_FOUND
    if timeout 5 xprop -id "$main" WM_TRANSIENT_FOR | grep -q 'window id'; then
        box=$main
        main=$E2E_FOUND
    fi
    # The message stands over the main window, not in the screen's corner.
    read -r -a m < <(e2e_frame_of "$main")
    read -r -a r < <(e2e_frame_of "$box")
    cx=$(((r[0] + r[2]) / 2)) cy=$(((r[1] + r[3]) / 2))
    (( cx > m[0] && cx < m[2] && cy > m[1] && cy < m[3] )) ||
        e2e_fail "the message (${r[*]}) is not placed over 暗証問題 (${m[*]})"
    e2e_shot "$box" message-missing-argument
    e2e_activate "$box"
    e2e_key Return
    e2e_window_gone "$box" "暗証問題"
    e2e_quit_program "$main"
}
