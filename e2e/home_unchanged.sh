# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154  # root: set by the script that sources this
# The user's home must come out of the tests as it went in: the run works in a
# scratch home of its own (HOME and the XDG folders), and its last step
# compares a listing of the real home (type, size, modification time, mode and
# name of everything in it) with one taken at the start. scripts/test.sh takes
# that listing once its packages are in, before it builds anything
# (E2E_HOME_BEFORE names its file), so the check covers the whole test run;
# e2e.sh run alone takes its own.
# The project's own folder and the temp folder are left out when they lie in
# the home: builds change the one, every test writes into the other.
# E2E_HOME_CHECK=0 turns the check off (a desktop whose browser or mail
# writes the home during the run).
#
# Sourced by scripts/test.sh and scripts/e2e.sh; needs $root.

e2e_home_listing() {
    local temp="${TMPDIR:-/tmp}"
    temp="${temp%/}"
    find "$1" -xdev \( -path "$root" -o -path "$temp" \) -prune -o -printf '%y %s %T@ %m %P\n' 2>/dev/null |
        LC_ALL=C sort || true
}

# Remembers the real home and its listing (unless one was handed down),
# then points HOME and the XDG folders at $1 for everything the run starts.
e2e_use_scratch_home() {
    local home=$1
    E2E_REAL_HOME=${E2E_REAL_HOME:-$HOME}
    if [ "${E2E_HOME_CHECK:-1}" != 0 ] && [ -z "${E2E_HOME_BEFORE:-}" ]; then
        E2E_HOME_BEFORE="$home.before"
        e2e_home_listing "$E2E_REAL_HOME" >"$E2E_HOME_BEFORE"
    fi
    mkdir -p "$home/config" "$home/cache" "$home/data" "$home/runtime"
    chmod 700 "$home/runtime"
    export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime"
}

# Fails the run, naming what changed, when the real home is not as it was.
e2e_check_home_unchanged() {
    [ "${E2E_HOME_CHECK:-1}" != 0 ] || { e2e_log "home check off (E2E_HOME_CHECK=0)"; return 0; }
    local changed
    changed=$(diff <(cat "$E2E_HOME_BEFORE") <(e2e_home_listing "$E2E_REAL_HOME") | grep '^[<>]' | head -n 20 || true)
    [ -z "$changed" ] ||
        e2e_fail "the run changed the home folder $E2E_REAL_HOME (< before, > after; type size time mode name):"$'\n'"$changed"
    e2e_log "home folder $E2E_REAL_HOME unchanged"
}
