# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154  # make_twips, rev_twips, work, app_pid: set by scripts/e2e.sh
# Sourced by scripts/e2e.sh: the window manager's close (WM_DELETE_WINDOW,
# openbox's Alt+F4) while the progress dialog is up. The run stops, the
# window closes, no success message follows and nothing half-written stays.

# Starts the program and an encoding of $1 under one question; sets make.
_start_encoding() {
    e2e_start_program
    e2e_window "暗証問題"
    make=$E2E_FOUND
    e2e_click "$make" $make_twips 7200 360 975 375                # 読込
    choose_in_dialog "ﾌｧｲﾙを選択" "$1"
    add_question "q" "a"
    e2e_click "$make" $make_twips 6240 6000 1935 495              # 暗証化開始
}

# Waits for the program to end, with status 0, after what $1 names.
_ended_well() {
    e2e_wait 30 "the program to end after $1" _ended
    local status=0
    wait "$app_pid" || status=$?
    [ "$status" = 0 ] || e2e_fail "the program ended with status $status after $1"
}

e2e_close_during_run() {
    e2e_step "8 close a window while its run is under way"
    local long=$work/long
    mkdir "$long"
    # An encoding of 4 GiB, closed with its dialog up: the program ends.
    fallocate -l 4G "$long/big.bin"
    _start_encoding "$long/big.bin"
    e2e_window "暗証化"
    # The dialog took no focus: the close goes to the main window.
    e2e_activate "$make"
    e2e_key alt+F4
    _ended_well "its main window closed mid-run"
    folder_holds "$long" big.bin
    e2e_log "closing 暗証問題 mid-encoding stopped it and left no file"

    # A restoration of 4 GiB, its window closed with the dialog up: 復元
    # closes, no restored file stays, the main window goes on. (2 GiB, with
    # writeback alongside the writes, could end before the dialog was seen.)
    rm "$long/big.bin"
    fallocate -l 4G "$long/big.bin"
    _start_encoding "$long/big.bin"
    e2e_wait 240 "the 4 GiB encoding to end" _e2e_find "暗証問題" "$make"
    accept_message "暗証問題" message-long-encoded "$make"
    rm "$long/big.bin"
    e2e_click "$make" $make_twips 4200 6000 1935 495              # ファイルの復元
    e2e_window "復元"
    local rev=$E2E_FOUND
    e2e_click "$rev" $rev_twips 120 120 2655 375                  # 問題ファイル読込
    choose_in_dialog "ﾌｧｲﾙを選択" "$long/big.bin.mon"
    e2e_click "$rev" $rev_twips 120 1920 5535 270                 # Text1
    e2e_type "a"
    e2e_click "$rev" $rev_twips 2040 2400 1695 495                # 確定
    e2e_click "$rev" $rev_twips 3960 2400 1695 495                # 復元開始
    e2e_window "復元" "$rev"                                       # the progress dialog
    e2e_activate "$rev"
    e2e_key alt+F4
    e2e_window_gone "$rev" "復元"
    # No message follows (a check that waits: a slow machine makes it weaker, never wrong).
    sleep 2
    ! _e2e_find "暗証問題" "$make" || e2e_fail "a message followed the closed restoration"
    folder_holds "$long" big.bin.mon big.bin.qu1
    e2e_log "closing 復元 mid-restoration stopped it and left no file"
    e2e_quit_program "$make"

    # SIGTERM (a session that ends, a plain kill) mid-encoding: the same.
    fallocate -l 4G "$long/big.bin"
    rm "$long/big.bin.mon" "$long/big.bin.qu1"
    _start_encoding "$long/big.bin"
    e2e_window "暗証化"
    kill -TERM "$app_pid"
    _ended_well "SIGTERM mid-run"
    folder_holds "$long" big.bin
    rm "$long/big.bin"
    e2e_log "SIGTERM mid-encoding stopped it and left no file"
}
