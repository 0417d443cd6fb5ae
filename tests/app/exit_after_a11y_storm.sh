#!/bin/bash
# SPDX-License-Identifier: MIT
# The program ends with status 0 on SIGTERM after a screen reader's storm of
# presses: encodings started and ended, the 復元 and 照合 windows and the
# file dialogs opened and closed, their lists and trees walked (see
# a11y_storm.py). Four programs side by side, 20 s each (STORM_ROUNDS and
# STORM_SECONDS change that), in the folder of their file, where the file
# dialogs open while encodings come and go.
#
# How often the end crashed (in ~QApplication, deleting tree rows'
# accessibility with persistent indexes into freed memory) before the file
# dialog's trees were kept laid out: with these settings 4 of 5 runs failed
# (12 of 20 programs), and 1 of 2 runs once list rows were released at exit;
# one program storming 150 s crashed at exit in 2 of 5 runs, and in 4 of 10
# with list rows released. Since: 0 of 36 programs with these settings (one
# run an ASan build), 0 of 13 over 150 s.
#
# Usage: $0 PROGRAM STORM_SCRIPT
set -u
# Whole paths: the programs start in folders of their own.
program=$(realpath "$1") storm=$(realpath "$2")
for tool in Xvfb dbus-run-session gdbus /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is missing"; exit 77; }
# The storm closes windows as a close box does, through Xlib.
/usr/bin/python3 -c 'import ctypes; ctypes.CDLL("libX11.so.6")' 2>/dev/null ||
    { echo "skipped: libX11 is missing"; exit 77; }
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
# The program and the screen reader's bus keep their files in a home of
# their own, never the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "the X server did not start"; exit 1; }
display=$(tr -dc 0-9 <"$work/display")
# On this X server, whatever platform the other tests ask for (offscreen has
# no screen reader bridge).
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export STORM_PROGRAM=$program STORM_SCRIPT=$storm STORM_WORK=$work
export STORM_SECONDS=${STORM_SECONDS:-20} STORM_ROUNDS=${STORM_ROUNDS:-4}
exec 3>&-
dbus-run-session -- bash -c '
    gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress >/dev/null || exit 1
    # One program and its storm; the rounds run side by side on one display.
    round() {
        dir=$STORM_WORK/round$1
        mkdir -p "$dir/files"
        head -c 3000000 /dev/urandom >"$dir/files/data.bin"
        # Started in the folder of its file, where its file dialogs open and
        # its encodings come and go.
        (cd "$dir/files" && exec "$STORM_PROGRAM" "$dir/files/data.bin" >"$dir/log" 2>&1) &
        pid=$!
        pressed=1
        /usr/bin/python3 "$STORM_SCRIPT" "$pid" "$STORM_SECONDS" "$dir/files" >"$dir/presses" 2>&1 || pressed=0
        alive="alive at the end of the storm"
        kill -0 "$pid" 2>/dev/null || alive="ended during the storm"
        kill -TERM "$pid"
        status=0
        wait "$pid" || status=$?
        echo "round $1: $alive, status $status, $(tail -n 1 "$dir/presses")"
        [ "$status" = 0 ] || { tail -n 20 "$dir/log"; exit 1; }
        [ "$pressed" = 1 ] || { echo "round $1: the storm did not reach the program"; tail -n 5 "$dir/presses"; exit 1; }
    }
    # Each round writes down its own status: "wait -n" may miss a round that
    # ended before it was called and count that as a failure.
    for number in $(seq "$STORM_ROUNDS"); do
        { (round "$number") >"$STORM_WORK/result$number" 2>&1; echo $? >"$STORM_WORK/status$number"; } &
    done
    wait
    failed=0
    for number in $(seq "$STORM_ROUNDS"); do
        [ "$(cat "$STORM_WORK/status$number" 2>/dev/null)" = 0 ] || failed=$((failed + 1))
    done
    cat "$STORM_WORK"/result*
    echo "$failed of $STORM_ROUNDS rounds failed"
    [ "$failed" = 0 ]' 2>&1 | grep -v "fd limit\|Activat\|SpiRegistry"
exit "${PIPESTATUS[0]}"
