#!/bin/bash
# SPDX-License-Identifier: MIT
# The program ends with status 0 on SIGTERM after a few seconds of screen
# reader presses while encodings start and end; five rounds, since an end in
# the wrong order crashed only now and then. Usage: $0 PROGRAM STORM_SCRIPT
set -u
program=$1 storm=$2
for tool in Xvfb dbus-run-session gdbus /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is missing"; exit 77; }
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
export DISPLAY=":$display" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export STORM_PROGRAM=$program STORM_SCRIPT=$storm STORM_WORK=$work
exec 3>&-
dbus-run-session -- bash -c '
    gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress >/dev/null || exit 1
    for round in 1 2 3 4 5; do
        dir=$STORM_WORK/round$round
        mkdir "$dir"
        head -c 3000000 /dev/urandom >"$dir/data.bin"
        "$STORM_PROGRAM" "$dir/data.bin" >"$dir/log" 2>&1 &
        pid=$!
        /usr/bin/python3 "$STORM_SCRIPT" anshou 4 >"$dir/presses" 2>&1
        kill -TERM "$pid"
        status=0
        wait "$pid" || status=$?
        echo "round $round: status $status, presses $(cat "$dir/presses")"
        if [ "$status" != 0 ]; then tail -n 20 "$dir/log"; exit 1; fi
    done' 2>&1 | grep -v "fd limit\|Activat\|SpiRegistry"
exit "${PIPESTATUS[0]}"
