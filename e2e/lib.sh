# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034  # E2E_FOUND, E2E_WIDTH, E2E_HEIGHT: results the steps read; WINDOW, SCREEN: filled by _e2e_geometry
# Helpers of the end-to-end run (scripts/e2e.sh), sourced by it: an X server
# and a window manager of the run's own, a keyboard map that carries every
# character the run types, and user actions whose waits are all bounded.
#
# The caller sets E2E_OUT (where pictures and logs go) and E2E_DEADLINE_MS
# (when the whole run must be over, see e2e_ms) before using them.

E2E_STEP="start"
E2E_PIDS=()    # processes this run started, ended in this order's reverse
E2E_FOUND=""   # the window the last search found

e2e_ms() {
    local micro=${EPOCHREALTIME//[!0-9]/}
    echo $((micro / 1000))
}

e2e_log() {
    printf 'e2e: %s\n' "$*"
}

e2e_step() {
    E2E_STEP="$1"
    e2e_log "---- $1"
}

E2E_MAIN_PID=$$

# Fails the run loudly: names the step, keeps a picture of the whole screen.
# Called in a subshell ($(...)), it leaves its reason to the run, whose own
# failure follows.
e2e_fail() {
    local reason="$*" note="$E2E_OUT/.failure-reason"
    if [ "$BASHPID" != "$E2E_MAIN_PID" ]; then
        [ -s "$note" ] || printf '%s' "$reason" >"$note"
        exit 1
    fi
    trap - ERR
    if [ -s "$note" ]; then reason=$(cat "$note"); fi
    rm -f "$note"
    printf '\ne2e: FAILED in step "%s": %s\n' "$E2E_STEP" "$reason" >&2
    if [ -n "${DISPLAY:-}" ]; then
        local shot="$E2E_OUT/failure-screen.png"
        if timeout 20 import -silent -window root "$shot" 2>/dev/null; then
            printf 'e2e: screen at the failure: %s\n' "$shot" >&2
        fi
    fi
    if [ -n "${E2E_APP_PID:-}" ] && ! kill -0 "$E2E_APP_PID" 2>/dev/null; then
        printf 'e2e: the program is not running any more\n' >&2
    fi
    if [ -s "${E2E_APP_LOG:-}" ]; then
        printf 'e2e: the program wrote (%s):\n' "$E2E_APP_LOG" >&2
        tail -n 20 "$E2E_APP_LOG" | sed 's/^/    /' >&2
    fi
    exit 1
}

# Runs the command until it succeeds, every 50 ms; fails the step after the
# given seconds or at the run's deadline, whichever comes first.
e2e_wait() {
    local seconds=$1 what=$2
    shift 2
    local end=$(($(e2e_ms) + seconds * 1000))
    ((end > E2E_DEADLINE_MS)) && end=$E2E_DEADLINE_MS
    until "$@"; do
        (($(e2e_ms) < end)) || e2e_fail "timed out waiting for $what"
        sleep 0.05
    done
}

# ---- processes

# Starts Xvfb on a display it picks itself (-displayfd: no race with other
# servers), with a cookie of its own. The server reads every cookie of its
# -auth file whatever display the entry names, so the entry for the real
# display number is added once the server has told it.
e2e_start_display() {
    local auth="$E2E_OUT/xauthority" numfile="$E2E_OUT/display-number"
    local cookie
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    rm -f "$auth" "$numfile"
    : >"$auth"
    xauth -q -f "$auth" add "unix:65535" MIT-MAGIC-COOKIE-1 "$cookie"
    Xvfb -displayfd 3 -auth "$auth" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
        3>"$numfile" >"$E2E_OUT/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait 20 "the X server to start" test -s "$numfile"
    local number
    number=$(tr -dc '0-9' <"$numfile")
    xauth -q -f "$auth" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
    export DISPLAY=":$number" XAUTHORITY="$auth"
    e2e_wait 20 "the X server to take clients" _e2e_display_answers
    e2e_log "X server on $DISPLAY"
}

_e2e_display_answers() {
    timeout 5 xdpyinfo >/dev/null 2>&1
}

# Openbox: activation, focus and closing behave as on a desktop, and window
# titles are drawn, which the whole-screen pictures of failures show.
#
# Openbox names itself on the root window (_NET_SUPPORTING_WM_CHECK) early in
# its start-up, before it reads its theme. A window mapped from then until its
# event loop runs can stay unframed and unmapped: openbox reads the map
# request into a queue of its own, and its loop only looks at that queue once
# some other event reaches it. So nothing is started until openbox has framed
# a window of the run's own; every look at that window also changes a
# property of the root, an event that wakes openbox should the window's map
# request be waiting in that queue.
e2e_start_window_manager() {
    openbox --sm-disable --config-file "$1" >"$E2E_OUT/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait 20 "the window manager to start" _e2e_window_manager_runs
    xmessage -name anshou-e2e-probe "the window manager frames windows" >/dev/null 2>&1 &
    local probe=$!
    E2E_PIDS+=("$probe")
    e2e_wait 20 "the window manager to frame a window" _e2e_probe_framed
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    e2e_wait 20 "the window manager's probe window to close" _e2e_no_probe
    timeout 5 xprop -root -remove _ANSHOU_E2E_WAKE 2>/dev/null || true
}

_e2e_window_manager_runs() {
    timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

_e2e_probe_framed() {
    timeout 5 xprop -root -f _ANSHOU_E2E_WAKE 32c -set _ANSHOU_E2E_WAKE 1 2>/dev/null || return 1
    local id
    id=$(timeout 5 xdotool search --classname '^anshou-e2e-probe$' 2>/dev/null | head -n 1) || return 1
    [ -n "$id" ] && timeout 5 xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state: Normal'
}

_e2e_no_probe() {
    [ -z "$(timeout 5 xdotool search --onlyvisible --classname '^anshou-e2e-probe$' 2>/dev/null)" ]
}

# Ends the processes of this run, the latest first.
e2e_stop_all() {
    local i pid
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    E2E_PIDS=()
}

# ---- keyboard

# Gives each non-ASCII character of the arguments a key of its own, so that
# xdotool types it as a plain key press. Left to itself, xdotool rebinds a
# spare key for every such character just before pressing it; Qt re-reads
# the keyboard map after each change and then loses or swaps characters now
# and then. The keys used are the multimedia keys (codes 150 and up), which
# the run never presses. Must run before the program starts.
e2e_keyboard_for() {
    local seen="" text c i code
    local -a chars=()
    for text in "$@"; do
        for ((i = 0; i < ${#text}; i++)); do
            c=${text:i:1}
            printf -v code '%d' "'$c"
            ((code > 127)) || continue
            [[ $seen == *"$c"* ]] && continue
            seen+=$c
            chars+=("$(printf 'U%04X' "$code")")
        done
    done
    local -a keys
    mapfile -t keys < <(timeout 10 xkbcomp -xkb "$DISPLAY" - 2>/dev/null |
        sed -n 's/^ *\(<I[0-9]*>\) = \([0-9]*\);.*/\2 \1/p' | awk '$1 >= 150 {print $2}')
    ((${#keys[@]} >= ${#chars[@]})) ||
        e2e_fail "the keyboard has ${#keys[@]} spare keys for ${#chars[@]} characters"
    local symbols=""
    for i in "${!chars[@]}"; do
        symbols+="    key ${keys[i]} { type= \"ONE_LEVEL\", symbols[Group1]= [ ${chars[i]} ] };"$'\n'
    done
    local map="$E2E_OUT/keyboard.xkb"
    timeout 10 setxkbmap -print | E2E_KEYS=$symbols awk '
        /xkb_symbols/ && sub(/[ \t]*};[ \t]*$/, "") { print; printf "%s", ENVIRON["E2E_KEYS"]; print "    };"; next }
        { print }' >"$map"
    timeout 10 xkbcomp -w 0 "$map" "$DISPLAY" >"$E2E_OUT/xkbcomp.log" 2>&1 ||
        e2e_fail "xkbcomp could not load $map (see $E2E_OUT/xkbcomp.log)"
    e2e_log "keyboard: ${#chars[@]} characters on keys of their own"
}

# Types into the window that has the focus.
e2e_type() {
    timeout 60 xdotool type --delay 25 "$1" || e2e_fail "xdotool could not type \"$1\""
}

e2e_key() {
    timeout 10 xdotool key "$@" || e2e_fail "xdotool could not press $*"
}

# ---- windows

# A shown window titled exactly $1 that is none of the further arguments.
_e2e_find() {
    local title=$1 id ids
    shift
    ids=$(timeout 5 xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null) || return 1
    for id in $ids; do
        [[ " $* " == *" $id "* ]] && continue
        E2E_FOUND=$id
        return 0
    done
    return 1
}

# Waits for a window titled exactly $1 (none of the further ids); sets E2E_FOUND.
e2e_window() {
    e2e_wait 30 "a window titled \"$1\"" _e2e_find "$@"
}

# The program's shown pop-ups: windows the window manager does not frame, such
# as the completion list of the file dialog's name box.
_e2e_popups() {
    local w
    for w in $(timeout 5 xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
        timeout 5 xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$w"
    done
    return 0
}

_e2e_popup_shown() {
    [ -n "$(_e2e_popups)" ]
}

_e2e_no_popup() {
    [ -z "$(_e2e_popups)" ]
}

# Fails the step if a window titled exactly $2 shows within $1 seconds: what
# a click must not open. (A check that something does not happen has to
# wait; a slow machine makes it weaker, never wrong.)
e2e_absent() {
    local end=$(($(e2e_ms) + $1 * 1000))
    while (($(e2e_ms) < end)); do
        if _e2e_find "$2"; then e2e_fail "a window titled \"$2\" opened, and must not"; fi
        sleep 0.1
    done
}

_e2e_gone() {
    ! timeout 5 xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'
}

e2e_window_gone() {
    e2e_wait 30 "the window \"$2\" to close" _e2e_gone "$1"
}

_e2e_active() {
    [ "$(timeout 5 xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

_e2e_activate_now() {
    _e2e_active "$1" && return 0
    timeout 5 xdotool windowactivate "$1" 2>/dev/null
    sleep 0.1
    _e2e_active "$1"
}

# Brings the window to the front with the keyboard focus, as a click on its
# frame would.
e2e_activate() {
    e2e_wait 20 "window $1 to become active" _e2e_activate_now "$1"
}

# The width and height of a window's client area, in pixels.
# Sets X, Y, WIDTH and HEIGHT to the window's geometry, in the caller's
# variables of those names (declared local there).
_e2e_geometry() {
    local shell
    shell=$(timeout 5 xdotool getwindowgeometry --shell "$1") && [ -n "$shell" ] ||
        e2e_fail "no geometry for window $1"
    eval "$shell"
}

e2e_size() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    _e2e_geometry "$1"
    E2E_WIDTH=$WIDTH E2E_HEIGHT=$HEIGHT
}

# The window's frame on the screen: left top right bottom.
e2e_frame_of() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    _e2e_geometry "$1"
    echo "$X $Y $((X + WIDTH)) $((Y + HEIGHT))"
}

# Clicks the middle of a control. Its place (left top width height) is in
# twips, as the window lays it out; form_twips is the window's client width in
# twips, and the window's real width in pixels gives the scale, whatever the
# screen's DPI. A control inside a frame adds the frame's left and top.
#   e2e_click WINDOW FORM_TWIPS LEFT TOP WIDTH HEIGHT [FRAME_LEFT FRAME_TOP]
e2e_click() {
    local win=$1 form=$2 left=$3 top=$4 width=$5 height=$6 fl=${7:-0} ft=${8:-0}
    e2e_activate "$win"
    e2e_size "$win"
    local x=$(((2 * (fl + left) + width) * E2E_WIDTH / (2 * form)))
    local y=$(((2 * (ft + top) + height) * E2E_WIDTH / (2 * form)))
    timeout 10 xdotool mousemove --window "$win" "$x" "$y" click 1 ||
        e2e_fail "xdotool could not click at $x,$y in window $win"
}

# Moves the pointer off every window, so no button shows hover and no tooltip
# opens in a picture.
e2e_park_pointer() {
    timeout 10 xdotool mousemove 1279 1023 || true
}

# ---- files and pictures

_e2e_steady() {
    timeout 20 import -silent -window "$1" "ppm:$2.new" 2>/dev/null || return 1
    if cmp -s "$2.new" "$2"; then rm -f "$2.new"; return 0; fi
    mv "$2.new" "$2"
    return 1
}

# Saves a window's picture as $E2E_OUT/screenshots/NAME.png once two captures
# in a row agree, that is once the window has finished drawing.
e2e_shot() {
    local win=$1 name=$2 raw="$E2E_OUT/screenshots/.$2.ppm"
    mkdir -p "$E2E_OUT/screenshots"
    rm -f "$raw"
    e2e_activate "$win"
    e2e_park_pointer
    e2e_wait 20 "a steady picture of $name" _e2e_steady "$win" "$raw"
    convert "ppm:$raw" -strip "png:$E2E_OUT/screenshots/$name.png"
    rm -f "$raw"
    e2e_log "picture: $E2E_OUT/screenshots/$name.png"
}

# How many lines of text a box of a picture shows (x y width height in
# pixels): the bands of pixel rows that hold anything darker than white
# after a threshold, so glyphs and a selected line's fill both count.
e2e_text_lines() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace gray -threshold 60% \
        -scale "1x${5}!" -depth 8 gray:- | od -An -v -tu1 |
        awk '{ for (i = 1; i <= NF; i++) { ink = $i < 255; if (ink && !before) n++; before = ink } }
             END { print n + 0 }'
}

e2e_hex_of() {
    od -An -v -tx1 "$1" | tr -d ' \n'
}
